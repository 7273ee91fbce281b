# Two commands matter: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
CMAKE_ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test run gallery bench clean format tidy package

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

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
