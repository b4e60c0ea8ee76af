# Installation and the Debian package (scripts/package: cpack -G DEB).
# The package puts the three programs in /usr/bin, the desktop entry and the
# icons where desktops look, the English catalogue where the window looks
# (../share/pexo-configurator/translations from the program), the manual pages,
# and the udev rule that lets the dialout group open the tracker's port.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(PEXO_PACKAGE_MAINTAINER "Pexo configurator developers <configurator@pexo.example>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")
set(PEXO_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the package")
set(PEXO_PACKAGE_VERSION "${PROJECT_VERSION}-${PEXO_PACKAGE_RELEASE}")

set(_pexo_pkg_src ${CMAKE_SOURCE_DIR}/packaging)
set(_pexo_pkg_bin ${CMAKE_BINARY_DIR}/packaging)
set(_pexo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/pexo-configurator)

set(_pexo_packaged_programs pexo-configurator pexo-tool pexo-sim)
install(TARGETS ${_pexo_packaged_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${_pexo_pkg_src}/pexo-configurator.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/app_icon/pexo-configurator-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pexo-configurator.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/app_icon/pexo-configurator.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${CMAKE_BINARY_DIR}/resources/QtLanguage_en.qm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pexo-configurator/translations)

# udev reads its packaged rules from /usr/lib/udev (not the multiarch libdir).
install(FILES ${_pexo_pkg_src}/60-pexo-tracker.rules DESTINATION lib/udev/rules.d)

# Manual pages and the package's changelog, compressed the way Debian wants
# them: gzip -9 without a name or time stamp, so that builds are reproducible.
configure_file(${_pexo_pkg_src}/changelog.Debian.in ${_pexo_pkg_bin}/changelog.Debian @ONLY)
set(_pexo_gz_files)
foreach(page pexo-configurator.1 pexo-tool.1 pexo-sim.1)
  list(APPEND _pexo_gz_files ${_pexo_pkg_src}/${page})
endforeach()
list(APPEND _pexo_gz_files ${_pexo_pkg_bin}/changelog.Debian)
set(_pexo_gz_outputs)
foreach(file ${_pexo_gz_files})
  get_filename_component(name ${file} NAME)
  set(out ${_pexo_pkg_bin}/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9 -n -c ${file} > ${out}
    DEPENDS ${file}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND _pexo_gz_outputs ${out})
endforeach()
# The settings reference is written by the tool as it is built (tool/).
add_custom_target(pexo_package_docs ALL DEPENDS ${_pexo_gz_outputs})
add_dependencies(pexo_package_docs pexo_settings_reference)
install(FILES ${_pexo_pkg_bin}/pexo-configurator.1.gz ${_pexo_pkg_bin}/pexo-tool.1.gz ${_pexo_pkg_bin}/pexo-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pexo_pkg_src}/copyright ${_pexo_pkg_bin}/changelog.Debian.gz DESTINATION ${_pexo_doc_dir})
# Every setting by name, made from the settings schema as the tool is built (tool/).
install(FILES ${_pexo_pkg_bin}/settings-reference.md.gz DESTINATION ${_pexo_doc_dir})

# Everything the rules above install, and nothing else: scripts/package builds
# this alone, so a file added to the package is added here too.
add_custom_target(pexo_package_files)
add_dependencies(pexo_package_files ${_pexo_packaged_programs} pexo_package_docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexo-configurator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pexo")
set(CPACK_PACKAGE_CONTACT "${PEXO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for Pexo vehicle GPS/GLONASS trackers")
# The long description; cpack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION "Reads and writes the settings of Pexo trackers over USB or through a TCP
relay server, shows their live state, keeps settings in signed files,
updates the main firmware and the CAN co-processor firmware, and reads
the device log.

The package also holds pexo-tool, the command-line companion for service
engineers and production lines, pexo-sim, simulated trackers behind a
relay server for trying the configurator without hardware, and a udev rule
that lets members of the dialout group open the tracker's USB port and
keeps ModemManager away from it.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PEXO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PEXO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The journal's SQLite driver is a Qt plugin, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt${PEXO_QT}sql${PEXO_QT}-sqlite")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Builds the package from this build tree and checks what is in it.
if(NOT PEXO_SANITIZE)
  add_test(NAME debian_package
    COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PEXO_QT})
  # lintian alone takes a minute or more.
  set_tests_properties(debian_package PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
