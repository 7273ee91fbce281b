# Release builds must not ship the development settings: loopback catalogue hosts or
# domain-file/fallback addresses (a release would talk to whatever listens on the user's
# own machine) and the published development keys (anyone could sign and seal for them).
#
# Included by BuildSettings.cmake; also runs in script mode for the tests:
#   cmake -DOMBREL_CATALOGUE_HOSTS=… -DOMBREL_SIGNING_KEY=… … -P ReleaseGuard.cmake

set(OMBREL_DEV_SIGNING_KEY "5f2b8c1e9d4a7f3b6e0c2d8a1f4b7e9c3a6d0f2b5e8c1a4d7f0b3e6c9a2d5f8b")
set(OMBREL_DEV_PAYLOAD_KEY "9e1c4f7a2d5b8e0c3f6a9d2b5e8c1f4a7d0b3e6c9f2a5d8b1e4c7f0a3d6b9e2c")
set(OMBREL_DEV_DOMAIN_KEY "0b7e4a1d8c5f2e9b6a3d0c7f4e1b8a5d2c9f6e3b0a7d4c1f8e5b2a9d6c3f0e7b")

# The host of "host[:port]" or of a URL, lower case, without brackets.
function(_ombrel_host_of out entry)
  string(TOLOWER "${entry}" e)
  string(REGEX REPLACE "^[a-z][a-z0-9+.-]*://" "" e "${e}")
  string(REGEX REPLACE "[/?#].*$" "" e "${e}")
  string(REGEX REPLACE "^.*@" "" e "${e}")
  if(e MATCHES "^\\[([^]]*)\\]")
    set(e "${CMAKE_MATCH_1}")
  elseif(e MATCHES "^([^:]*):[0-9]*$")
    set(e "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${e}" PARENT_SCOPE)
endfunction()

function(ombrel_release_guard)
  set(problems "")
  if(NOT OMBREL_CATALOGUE_HOSTS)
    list(APPEND problems "OMBREL_CATALOGUE_HOSTS is empty")
  endif()
  foreach(var OMBREL_CATALOGUE_HOSTS OMBREL_DOMAIN_FILE_URLS OMBREL_FALLBACK_LIST_URLS)
    foreach(entry IN LISTS ${var})
      _ombrel_host_of(host "${entry}")
      if(host STREQUAL "" OR host MATCHES "^(localhost|localhost\\..*|.*\\.localhost|127\\.[0-9.]+|0\\.0\\.0\\.0|::1?|0*:[0:]*:0*1|::ffff:127\\..*)$")
        list(APPEND problems "${var} names a loopback or empty host: ${entry}")
      endif()
    endforeach()
  endforeach()
  foreach(key SIGNING_KEY PAYLOAD_KEY DOMAIN_KEY)
    string(TOLOWER "${OMBREL_${key}}" given)
    if(given STREQUAL OMBREL_DEV_${key})
      list(APPEND problems "OMBREL_${key} is the development key")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "OMBREL_RELEASE is on, but:\n  ${text}\nSet the production values with -D.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ombrel_release_guard()
endif()
