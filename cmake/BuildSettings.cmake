# Deployment settings. The defaults are development values that point at the
# local catalogue service (tools/catalogue-server) on loopback; production builds
# set them to the real service's hosts and keys with -D on the cmake command line, and
# -DOMBREL_RELEASE=ON, which refuses to configure while any development value is left.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseGuard.cmake)
option(OMBREL_RELEASE "Release build: refuse loopback addresses and the development keys" OFF)
set(OMBREL_DEV_PORT 47180 CACHE STRING "Loopback port of the local catalogue service used by the defaults")
set(OMBREL_CATALOGUE_HOSTS "127.0.0.1:${OMBREL_DEV_PORT};localhost:${OMBREL_DEV_PORT}"
    CACHE STRING "Built-in catalogue hosts (host[:port]), each becomes https://host/")
set(OMBREL_DOMAIN_FILE_URLS
    "http://127.0.0.1:${OMBREL_DEV_PORT}/static/domain.txt;http://127.0.0.1:${OMBREL_DEV_PORT}/raw/domain.txt"
    CACHE STRING "Addresses of the encrypted domain file")
set(OMBREL_FALLBACK_LIST_URLS
    "http://127.0.0.1:${OMBREL_DEV_PORT}/static/domains.json;http://127.0.0.1:${OMBREL_DEV_PORT}/raw/domains.json"
    CACHE STRING "Addresses of the fallback domains.json lists")
set(OMBREL_SIGNING_KEY "${OMBREL_DEV_SIGNING_KEY}"
    CACHE STRING "64 hex digits shared with the service, used as HMAC key text")
set(OMBREL_PAYLOAD_KEY "${OMBREL_DEV_PAYLOAD_KEY}"
    CACHE STRING "64 hex digits, HKDF input keying material for list payloads")
set(OMBREL_PAYLOAD_INFO "ombrel-list-1" CACHE STRING "13-character HKDF info label for list payloads")
set(OMBREL_DOMAIN_KEY "${OMBREL_DEV_DOMAIN_KEY}"
    CACHE STRING "64 hex digits, AES-256 key of the encrypted domain file")
set(OMBREL_CHANNEL_URL "https://t.me/ombrel_app" CACHE STRING "Telegram channel link")
set(OMBREL_PRIVACY_URL "https://ombrel.app/privacy" CACHE STRING "Privacy policy link")
set(OMBREL_TELEGRAM_FAQ_URL "https://telegram.org/faq#proxy-settings" CACHE STRING "Telegram help link")

string(LENGTH "${OMBREL_PAYLOAD_INFO}" _info_len)
if(NOT _info_len EQUAL 13)
  message(FATAL_ERROR "OMBREL_PAYLOAD_INFO must be 13 characters")
endif()
foreach(_k OMBREL_SIGNING_KEY OMBREL_PAYLOAD_KEY OMBREL_DOMAIN_KEY)
  if(NOT "${${_k}}" MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${_k} must be hexadecimal digits")
  endif()
  string(LENGTH "${${_k}}" _len)
  if(NOT _len EQUAL 64)
    message(FATAL_ERROR "${_k} must be 64 hexadecimal digits")
  endif()
endforeach()

if(OMBREL_RELEASE)
  ombrel_release_guard()
endif()

function(_ombrel_cxx_list out value)
  set(items "")
  foreach(v IN LISTS value)
    list(APPEND items "QStringLiteral(\"${v}\")")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
_ombrel_cxx_list(OMBREL_CATALOGUE_HOSTS_CXX "${OMBREL_CATALOGUE_HOSTS}")
_ombrel_cxx_list(OMBREL_DOMAIN_FILE_URLS_CXX "${OMBREL_DOMAIN_FILE_URLS}")
_ombrel_cxx_list(OMBREL_FALLBACK_LIST_URLS_CXX "${OMBREL_FALLBACK_LIST_URLS}")

configure_file(${CMAKE_SOURCE_DIR}/src/app/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
