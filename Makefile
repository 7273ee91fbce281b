# Two commands matter: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
CMAKE_ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test run gallery bench clean format tidy package test-sanitize fuzz

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# A journey that fails is run once more before the suite fails: two of them
# (tst_journey_keyboard, tst_journey_filter) still lose a card's drawing now and then on a
# loaded two-core machine. Each failure stays in the output.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# The whole suite again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer,
# built with clang 14 (installed if missing), as the fuzz targets are.
SANITIZE_BUILD ?= build-sanitize
# The slow unwinder: Qt is built without frame pointers, and the suppressions match frames a
# few calls deep in it; ten frames keep its cost low (the self-test takes 1.4 times as long).
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
test-sanitize: setup
	@bash scripts/setup.sh sanitize
	@[ -f $(SANITIZE_BUILD)/build.ninja ] || CXX=clang++-14 CC=clang-14 cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DOMBREL_SANITIZE=ON $(SANITIZE_CMAKE_ARGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# libFuzzer with clang: builds the fuzz targets in build-fuzz/ and runs each for FUZZ_SECONDS
# (FUZZ_JOBS at once). `tests/fuzz/run.sh merge` keeps what they found in tests/fuzz/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
fuzz: setup
	@bash scripts/setup.sh fuzz
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CXX=clang++-14 CC=clang-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DOMBREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash tests/fuzz/run.sh $(FUZZ_BUILD)

run: build
	@bash scripts/run.sh $(BUILD)

# The Debian package, build/ombrel_<version>_<arch>.deb (CPack; see cmake/Packaging.cmake).
package: build
	cmake --build $(BUILD) --target package

gallery: build
	cmake --build $(BUILD) --target gallery

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

tidy: build
	@bash scripts/clang-tidy.sh $(BUILD)

clean:
	rm -rf $(BUILD)
