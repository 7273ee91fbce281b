# The Debian package: `make package` (the `package` target) builds build/ombrel_<version>_<arch>.deb
# from the install rules, under /usr. Library dependencies come from dpkg-shlibdeps; what is
# loaded at run time without being linked (QML modules, Qt plugins, fonts) is named here.
include(GNUInstallDirs)

set(OMBREL_PACKAGE_MAINTAINER "The Ombrel developers <packages@ombrel.app>"
    CACHE STRING "Maintainer field of the Debian package")
set(OMBREL_FONTS_FETCHED ${CMAKE_SOURCE_DIR}/.cache/fonts)
set(_doc_dir ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${_doc_dir})

# debian/copyright in the machine-readable format, with the licence of each fetched font
# that is installed. The OFL text is taken from the fetched Vazirmatn licence.
function(_ombrel_license_paragraph out text)
  string(REGEX REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  string(REGEX REPLACE "\n \\.\n" "\n .\n" text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

set(_copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Ombrel
Upstream-Contact: ${OMBREL_PACKAGE_MAINTAINER}
Source: https://ombrel.app

Files: *
Copyright: 2026 The Ombrel developers
License: Ombrel
 All rights reserved by the Ombrel developers until a licence is chosen.
")
set(_licences "")
if(EXISTS ${OMBREL_FONTS_FETCHED}/licenses/Vazirmatn-OFL.txt)
  file(READ ${OMBREL_FONTS_FETCHED}/licenses/Vazirmatn-OFL.txt _ofl)
  string(FIND "${_ofl}" "SIL OPEN FONT LICENSE" _at)
  if(_at GREATER -1)
    string(SUBSTRING "${_ofl}" ${_at} -1 _ofl)
    string(STRIP "${_ofl}" _ofl)
    _ombrel_license_paragraph(_ofl_text "${_ofl}")
    string(APPEND _copyright "
Files: usr/share/ombrel/fonts/Vazirmatn-*.ttf
Copyright: 2015 The Vazirmatn Project Authors (https://github.com/rastikerdar/vazirmatn)
License: OFL-1.1

Files: usr/share/ombrel/fonts/fa-*.ttf
Copyright: 2024 Fonticons, Inc. (https://fontawesome.com)
License: OFL-1.1
Comment: Font Awesome Free 6, with Reserved Font Name \"Font Awesome\".
")
    string(APPEND _licences "
License: OFL-1.1
${_ofl_text}
")
  endif()
endif()
if(EXISTS ${OMBREL_FONTS_FETCHED}/material-icons.woff2)
  string(APPEND _copyright "
Files: usr/share/ombrel/fonts/material-icons*.woff2
Copyright: Google LLC
License: Apache-2.0
Comment: The Material icon fonts from the material-icons npm package.
")
  string(APPEND _licences "
License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the \"License\"); you may not use
 this file except in compliance with the License. You may obtain a copy of the
 License at http://www.apache.org/licenses/LICENSE-2.0
 .
 On Debian systems, the complete text of the Apache License, Version 2.0 can be
 found in /usr/share/common-licenses/Apache-2.0.
")
endif()
file(WRITE ${_doc_dir}/copyright "${_copyright}${_licences}")

# A native package's changelog, compressed without a time stamp so the package is reproducible.
file(WRITE ${_doc_dir}/changelog "ombrel (${PROJECT_VERSION}) unstable; urgency=medium

  * Packaged: the app, ombrel-cli and ombrel-catalogue, with the desktop entry,
    AppStream metadata, icons, manual pages and the fonts.

 -- ${OMBREL_PACKAGE_MAINTAINER}  Wed, 16 Dec 2026 00:00:00 +0000
")
execute_process(COMMAND gzip -9nf ${_doc_dir}/changelog RESULT_VARIABLE _gz)
install(FILES ${_doc_dir}/copyright ${_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ombrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ombrel developers")
set(CPACK_PACKAGE_CONTACT "${OMBREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Telegram proxy and V2Ray profile manager")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ombrel finds a reachable catalogue server, fetches lists of Telegram MTProto
proxies and V2Ray share links, measures from the device how reachable each one
is, ranks them and hands the chosen profile over to Telegram or a V2Ray client.
It never carries the user's traffic.

The package holds the desktop app, ombrel-cli (the same lists, probes and a
V2Ray subscription from a terminal) and ombrel-catalogue (a local demo
catalogue service).")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ombrel.app")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-material-design-icons-iconfont, fonts-noto-color-emoji, fonts-roboto-unhinted | fonts-roboto, \
qml6-module-qtqml, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, \
qml6-module-qtqml-models, qml6-module-qtqml-workerscript, libqt6svg6, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
