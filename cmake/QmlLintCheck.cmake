# Runs qmllint over the QML module and fails on any warning. Run as a test (see
# src/ui/CMakeLists.txt):
#   cmake -DQMLLINT=… -DARGS_FILE=… -DSOURCE_DIR=… [-DBASELINE=…] -P QmlLintCheck.cmake
# ARGS_FILE holds qmllint's arguments, one a line (import paths, resources, files).
# BASELINE, when given, names a file that must hold the number 0 (lines starting with # are
# comments): it once counted the warnings still allowed, and no warning is allowed now.
# Every warning is printed, then a summary by kind and by file.

foreach(var QMLLINT ARGS_FILE SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "qmllint check: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${ARGS_FILE}" lint_args)
execute_process(
  COMMAND "${QMLLINT}" ${lint_args}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE lint_out
  ERROR_VARIABLE lint_out
  RESULT_VARIABLE lint_rc)

if(DEFINED BASELINE)
  file(STRINGS "${BASELINE}" baseline_lines REGEX "^[ \t]*[0-9]+[ \t]*$")
  string(STRIP "${baseline_lines}" allowed)
  if(NOT allowed STREQUAL "0")
    message(FATAL_ERROR "qmllint check: ${BASELINE} must hold 0: no warning is allowed")
  endif()
endif()

# One line per warning: "Warning: <file>[:line:col]: <message>". Info lines do not count.
# Brackets and semicolons would upset CMake's list splitting; they matter to no count.
string(REGEX REPLACE "[][;]" "_" lines "${lint_out}")
string(REPLACE "\n" ";" lines "${lines}")
set(warnings 0)
set(kinds)
set(files)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^Warning: ([^:]+)(:[0-9]+:[0-9]+)?: (.*)$")
    continue()
  endif()
  math(EXPR warnings "${warnings} + 1")
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${CMAKE_MATCH_1}")
  # The kind of a warning is its message with names and numbers taken out.
  string(REGEX REPLACE "\"[^\"]*\"" "\"…\"" kind "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "'[^']*'" "'…'" kind "${kind}")
  string(REGEX REPLACE "[0-9]+" "N" kind "${kind}")
  string(MD5 kind_key "${kind}")
  string(MD5 file_key "${file}")
  if(NOT DEFINED kind_${kind_key})
    set(kind_${kind_key} 0)
    set(kind_name_${kind_key} "${kind}")
    list(APPEND kinds ${kind_key})
  endif()
  if(NOT DEFINED file_${file_key})
    set(file_${file_key} 0)
    list(APPEND files "${file}")
  endif()
  math(EXPR kind_${kind_key} "${kind_${kind_key}} + 1")
  math(EXPR file_${file_key} "${file_${file_key}} + 1")
endforeach()

message("${lint_out}")
if(warnings GREATER 0)
  set(summary "qmllint warnings by kind:\n")
  foreach(key IN LISTS kinds)
    string(APPEND summary "  ${kind_${key}}\t${kind_name_${key}}\n")
  endforeach()
  string(APPEND summary "qmllint warnings by file:\n")
  list(SORT files)
  foreach(file IN LISTS files)
    string(MD5 key "${file}")
    string(APPEND summary "  ${file_${key}}\t${file}\n")
  endforeach()
  message("${summary}")
endif()

if(warnings EQUAL 0 AND NOT lint_rc EQUAL 0)
  message(FATAL_ERROR "qmllint failed (exit ${lint_rc}) without a warning line")
endif()
# Where a file turns a check off (for Qt 6.4's own gaps), say so on every run, so that such
# places stay few and seen.
file(GLOB_RECURSE qml_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.qml")
set(disabled "")
foreach(file IN LISTS qml_files)
  file(STRINGS "${SOURCE_DIR}/${file}" directives REGEX "qmllint disable")
  list(LENGTH directives n)
  if(n GREATER 0)
    string(APPEND disabled "  ${n}\t${file}\n")
  endif()
endforeach()
if(disabled)
  message("qmllint checks turned off, by file:\n${disabled}")
endif()

if(warnings GREATER 0)
  message(FATAL_ERROR "qmllint: ${warnings} warnings; none is allowed")
endif()
message("qmllint: no warnings")
