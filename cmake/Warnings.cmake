# Compiler warnings for the project's own targets (every target defined after this file is
# included). Qt's and other packages' headers come in as system headers and stay quiet.
option(OMBREL_WERROR "Treat compiler warnings as errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wpedantic -Wimplicit-fallthrough
    # Aggregates initialised in part ({kind, status}) are an idiom here, not a slip.
    -Wno-missing-field-initializers)
  if(OMBREL_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
