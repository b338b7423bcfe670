# Installation and the Debian package (`./run package`, CPack's DEB generator).
# Everything the package holds is named here, and only by the shipped targets:
# the host, the plug-ins and the tools. The libraries behind them are found
# through the targets' links, so renaming or splitting a library needs no change
# here; a library that becomes shared is installed beside the plug-ins by itself.
include_guard(GLOBAL)

set(VELTRA_HOST_TARGET veltra)
set(VELTRA_PLUGIN_TARGETS zareduvad horavia tavex)
set(VELTRA_TOOL_TARGETS veltra-debugview veltra-grid-screenshots)
# The library that holds the host's plug-in loader (host/PluginLoader.cpp).
set(VELTRA_LOADER_TARGET veltra_hostlib)

set(VELTRA_PACKAGE_NAME veltra)
set(VELTRA_PACKAGE_SUMMARY "Zeugniskonferenz, Stundenpläne und EQ10-Export für Schulen")
set(VELTRA_PACKAGE_CONTACT "Veltra Schulsoftware <info@veltra-schulsoftware.example>")
set(VELTRA_PACKAGE_PREFIX /usr)

# The layout below the prefix. The host finds the plug-ins relative to its own
# folder, so an unpacked package works wherever it lies.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VELTRA_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(VELTRA_INSTALL_LIBDIR lib)
endif()
set(VELTRA_INSTALL_BINDIR bin)
set(VELTRA_INSTALL_PLUGINDIR ${VELTRA_INSTALL_LIBDIR}/veltra)
set(VELTRA_INSTALL_TOOLDIR ${VELTRA_INSTALL_PLUGINDIR}/tools)
set(VELTRA_INSTALL_DATADIR share/veltra)
set(VELTRA_INSTALL_DOCDIR share/doc/${VELTRA_PACKAGE_NAME})

file(RELATIVE_PATH _veltra_plugins_from_host /${VELTRA_INSTALL_BINDIR} /${VELTRA_INSTALL_PLUGINDIR})
target_compile_definitions(${VELTRA_LOADER_TARGET} PRIVATE
  VELTRA_PLUGIN_DIR_FROM_HOST="${_veltra_plugins_from_host}"
  VELTRA_INSTALLED_PLUGIN_DIR="${VELTRA_PACKAGE_PREFIX}/${VELTRA_INSTALL_PLUGINDIR}")

# --- Groups of targets for the run script -----------------------------------
# `./run demo` builds only what the demo runs; `./run package` what the package holds.
add_custom_target(veltra_programs DEPENDS ${VELTRA_HOST_TARGET} ${VELTRA_PLUGIN_TARGETS})
# `install` and CPack build nothing themselves: `./run package` built the
# package's targets before, and the tests, benchmarks and fuzz targets stay out.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Fuzz builds (sanitizers, clang) are never packaged.
if(VELTRA_FUZZ)
  return()
endif()

# --- Binaries ----------------------------------------------------------------
# Our shared libraries (not imported ones) among everything the targets link.
function(_veltra_shared_libraries out)
  set(queue ${ARGN})
  set(seen)
  set(found)
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${t})
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${t} ${prop})
      foreach(link IN LISTS links)
        # $<LINK_ONLY:lib> and $<LINK_LIBRARY:FEATURE,lib,...> name targets too.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<LINK_LIBRARY:[^,>]*,(.*)>$")
          string(REPLACE "," ";" link "${CMAKE_MATCH_1}")
        endif()
        foreach(l IN LISTS link)
          if(TARGET ${l})
            list(APPEND queue ${l})
          endif()
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(_veltra_shipped ${VELTRA_HOST_TARGET} ${VELTRA_PLUGIN_TARGETS} ${VELTRA_TOOL_TARGETS})
_veltra_shared_libraries(_veltra_shared ${_veltra_shipped})

install(TARGETS ${VELTRA_HOST_TARGET} RUNTIME DESTINATION ${VELTRA_INSTALL_BINDIR})
install(TARGETS ${VELTRA_PLUGIN_TARGETS} LIBRARY DESTINATION ${VELTRA_INSTALL_PLUGINDIR})
install(TARGETS ${VELTRA_TOOL_TARGETS} RUNTIME DESTINATION ${VELTRA_INSTALL_TOOLDIR})
if(_veltra_shared)
  install(TARGETS ${_veltra_shared} LIBRARY DESTINATION ${VELTRA_INSTALL_PLUGINDIR} NAMELINK_SKIP)
  file(RELATIVE_PATH _veltra_plugins_from_tools /${VELTRA_INSTALL_TOOLDIR} /${VELTRA_INSTALL_PLUGINDIR})
  set_target_properties(${VELTRA_HOST_TARGET} PROPERTIES INSTALL_RPATH "$ORIGIN/${_veltra_plugins_from_host}")
  set_target_properties(${VELTRA_PLUGIN_TARGETS} ${_veltra_shared} PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(${VELTRA_TOOL_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN/${_veltra_plugins_from_tools}")
endif()

# --- Data --------------------------------------------------------------------
# Our own data files would go to ${VELTRA_INSTALL_DATADIR}; the demo phrases and
# the built-in report layout are compiled in, and there are no translations of
# our own (Qt's come from qt6-translations-l10n).
set(_veltra_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_veltra_generated ${PROJECT_BINARY_DIR}/packaging)

# Menu entry and icons (drawn by tools/artwork/make_artwork.sh).
install(FILES ${_veltra_packaging}/veltra.desktop DESTINATION share/applications)
file(GLOB _veltra_icons CONFIGURE_DEPENDS ${_veltra_packaging}/icons/veltra-*.png)
foreach(icon IN LISTS _veltra_icons)
  string(REGEX REPLACE ".*veltra-([0-9]+)\\.png$" "\\1" size "${icon}")
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME veltra.png)
endforeach()

# The manual page, written from the help texts of the built program.
set(_veltra_manpage ${_veltra_generated}/veltra.1)
add_custom_command(OUTPUT ${_veltra_manpage} ${_veltra_manpage}.gz
  COMMAND ${CMAKE_COMMAND} -E env --unset=VELTRA_PLUGIN_DIR
          ${CMAKE_COMMAND} -DVELTRA=$<TARGET_FILE:${VELTRA_HOST_TARGET}> -DOUT=${_veltra_manpage}
          -DVERSION=${PROJECT_VERSION} -DSUMMARY=${VELTRA_PACKAGE_SUMMARY}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS ${VELTRA_HOST_TARGET} ${VELTRA_PLUGIN_TARGETS} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMENT "Handbuchseite veltra(1) aus den Hilfetexten"
  VERBATIM)
add_custom_target(veltra_manpage ALL DEPENDS ${_veltra_manpage}.gz)
install(FILES ${_veltra_manpage}.gz DESTINATION share/man/man1)

# Copyright and changelog, as every Debian package has them.
string(TIMESTAMP VELTRA_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_veltra_packaging}/changelog.in ${_veltra_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${_veltra_generated}/changelog.gz
  COMMAND gzip -9nkf ${_veltra_generated}/changelog
  DEPENDS ${_veltra_generated}/changelog
  VERBATIM)
add_custom_target(veltra_changelog ALL DEPENDS ${_veltra_generated}/changelog.gz)
install(FILES ${_veltra_packaging}/copyright ${_veltra_generated}/changelog.gz DESTINATION ${VELTRA_INSTALL_DOCDIR})

add_custom_target(veltra_package_files DEPENDS veltra_programs ${VELTRA_TOOL_TARGETS} veltra_manpage veltra_changelog)

# --- The package -------------------------------------------------------------
# libxlsxwriter is loaded at run time, so dpkg-shlibdeps cannot see it: name its package.
get_filename_component(_veltra_xlsxwriter "${XLSXWRITER_LIBRARY}" REALPATH)
execute_process(COMMAND dpkg-query -S "${_veltra_xlsxwriter}"
  OUTPUT_VARIABLE _veltra_xlsxwriter_package RESULT_VARIABLE _rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_rc EQUAL 0)
  string(REGEX REPLACE "[:,].*" "" _veltra_xlsxwriter_package "${_veltra_xlsxwriter_package}")
else()
  set(_veltra_xlsxwriter_package "")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTRA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltra Schulsoftware")
set(CPACK_PACKAGE_CONTACT "${VELTRA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VELTRA_PACKAGE_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION [=[
Der Referenz-Host veltra mit den Erweiterungen Zareduvad (Zeugniskonferenz),
Horavia (Stundenpläne der Plandatei) und Tavex (EQ10-Export der
Prüfungsfächer), dazu die Befehle für die Stapelverarbeitung und eine
Demo-Schule zum Ausprobieren.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX ${VELTRA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQLite driver is a plug-in of Qt, loaded at run time like libxlsxwriter;
# printouts load Liberation Sans from its files (the font they are laid out for).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2")
if(_veltra_xlsxwriter_package)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${_veltra_xlsxwriter_package}")
endif()
# German standard buttons and dialogs, shared PostgreSQL databases, the fonts the windows ask for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql, fonts-dejavu-core")
include(CPack)
