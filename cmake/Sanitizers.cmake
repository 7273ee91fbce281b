# ASan + UBSan (and LSan, which ASan brings on Linux) over every target defined after this
# file is included: `make test-sanitize` builds and runs the whole test suite this way.
option(OMBREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The fuzzing build (`make fuzz`, clang only): the same sanitizers plus libFuzzer's coverage;
# tests/fuzz then builds libFuzzer programs instead of corpus replays.
option(OMBREL_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)

if(OMBREL_SANITIZE OR OMBREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "OMBREL_SANITIZE and OMBREL_FUZZ need GCC or Clang")
  endif()
  # Undefined behaviour stops the program that hit it, so a finding cannot scroll past unseen.
  set(_ombrel_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_ombrel_sanitize})
  add_link_options(${_ombrel_sanitize})
endif()

if(OMBREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OMBREL_FUZZ needs clang (libFuzzer): configure with CXX=clang++-14")
  endif()
  # clang 14 cannot emit -fsanitize=function checks for coroutines under coverage
  # ("Cannot represent a difference across sections"); that check alone is left out.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
