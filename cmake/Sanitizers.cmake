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
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14 cannot emit -fsanitize=function checks for some coroutines ("Cannot represent
    # a difference across sections"); that one check is left out.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
# A test's time limit: the sanitized programs run several times slower, so they get three
# times as long (the tests' own waits are unchanged).
set(OMBREL_TEST_TIMEOUT 300)
if(OMBREL_SANITIZE)
  set(OMBREL_TEST_TIMEOUT 900)
endif()

if(OMBREL_SANITIZE)
  # Reports need file and line, not full debug information, and -O1 is what the sanitizers
  # are tuned for: the sanitized tree then builds in about half the time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-O1 -gline-tables-only)
  else()
    add_compile_options(-O1 -g1)
  endif()
endif()

if(OMBREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OMBREL_FUZZ needs clang (libFuzzer): configure with CXX=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OMBREL_SANITIZE)
  # The sanitized tree exists to run the tests: the benchmarks and the gallery tools, which no
  # test runs, are left out of its default build (still buildable by name).
  function(_ombrel_sanitize_skip_tools)
    set(_tools)
    foreach(_dir IN ITEMS ${CMAKE_BINARY_DIR}/bench ${CMAKE_BINARY_DIR}/tools/gallery)
      get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
      list(APPEND _tools ${_targets})
    endforeach()
    if(_tools)
      set_property(TARGET ${_tools} PROPERTY EXCLUDE_FROM_ALL TRUE)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ombrel_sanitize_skip_tools)
endif()
