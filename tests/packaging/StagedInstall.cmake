# Installs the build under STAGE (DESTDIR, prefix /usr, as the Debian package does), checks
# the installed files, then runs the installed app's self-test (offscreen) and ombrel-cli --help.
# cmake -DBUILD_DIR=… -DSTAGE=… -DFONTS_FETCHED=ON|OFF -P StagedInstall.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()
set(root ${STAGE}/usr)

set(expected bin/ombrel bin/ombrel-cli bin/ombrel-catalogue
  share/applications/ombrel.desktop share/metainfo/app.ombrel.Ombrel.metainfo.xml
  share/icons/hicolor/scalable/apps/ombrel.svg
  share/man/man1/ombrel.1.gz share/man/man1/ombrel-cli.1.gz share/man/man1/ombrel-catalogue.1.gz
  share/doc/ombrel/copyright share/doc/ombrel/changelog.gz)
if(FONTS_FETCHED)
  list(APPEND expected share/ombrel/fonts/Vazirmatn-Regular.ttf share/ombrel/fonts/Vazirmatn-Bold.ttf
    share/ombrel/fonts/fa-regular-400.ttf share/ombrel/fonts/fa-solid-900.ttf share/ombrel/fonts/fa-brands-400.ttf
    share/ombrel/fonts/material-icons.woff2 share/ombrel/fonts/material-icons-outlined.woff2
    share/ombrel/fonts/licenses/Vazirmatn-OFL.txt share/ombrel/fonts/licenses/FontAwesome-LICENSE.txt
    share/ombrel/fonts/licenses/material-icons-LICENSE.txt)
endif()
set(problems "")
foreach(f IN LISTS expected)
  if(NOT EXISTS ${root}/${f})
    string(APPEND problems "\n  missing: /usr/${f}")
  endif()
endforeach()

# Each hicolor PNG has the size its folder names (width and height from the IHDR chunk).
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png ${root}/share/icons/hicolor/${size}x${size}/apps/ombrel.png)
  if(NOT EXISTS ${png})
    string(APPEND problems "\n  missing: ${size}x${size} icon")
    continue()
  endif()
  file(READ ${png} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 w)
  string(SUBSTRING "${header}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    string(APPEND problems "\n  the ${size}x${size} icon is ${w}x${h}")
  endif()
endforeach()

# The installed app, in a home of its own; fonts report where each came from.
set(home ${STAGE}/home)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen OMBREL_SECRET_STORE=file
    HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_CACHE_HOME=${home}/cache XDG_DATA_HOME=${home}/data
    QT_LOGGING_RULES=ombrel.fonts.info=true --unset=OMBREL_FONT_DIR
    ${root}/bin/ombrel --self-test
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT out MATCHES "self-test: ok")
  string(APPEND problems "\n  ombrel --self-test failed (${rc}):\n${out}")
endif()
if(FONTS_FETCHED)
  # From the installed data folder, found from the binary's folder (the staged root is not
  # the prefix the build was configured with).
  foreach(family "Vazirmatn" "Font Awesome 6 Free" "Material Icons Outlined")
    string(FIND "${out}" "\"${family}\" from ${root}/share/ombrel/fonts/" at)
    if(at EQUAL -1)
      string(APPEND problems "\n  ${family} was not loaded from ${root}/share/ombrel/fonts:\n${out}")
    endif()
  endforeach()
  if(out MATCHES "fonts: [^\n]*not found")
    string(APPEND problems "\n  a font is missing:\n${out}")
  endif()
endif()

execute_process(COMMAND ${root}/bin/ombrel-cli --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT out MATCHES "inspect")
  string(APPEND problems "\n  ombrel-cli --help failed (${rc}): ${out}${err}")
endif()

if(problems)
  message(FATAL_ERROR "staged install:${problems}")
endif()
message(STATUS "staged install: ok")
