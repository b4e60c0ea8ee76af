# The Windows installer (scripts/package --windows: cpack -G "NSIS;ZIP"): the
# three programs in bin\ with the Qt, QtKeychain, SQLite and mingw DLLs and
# the Qt plugins they load beside them, Qt's Russian catalogues in
# bin\translations\, ours in share\pexo-configurator\translations\ (where the
# window looks, ..\share\... from its program), a Start-menu entry and an
# uninstaller. The zip holds the same tree.
set(_pexo_packaged_programs pexo-configurator pexo-tool pexo-sim)
install(TARGETS ${_pexo_packaged_programs} RUNTIME DESTINATION bin)

set(_pexo_qt_dlls Core Gui Widgets Network SerialPort PrintSupport Sql)
foreach(m IN LISTS _pexo_qt_dlls)
  install(FILES $<TARGET_FILE:Qt${PEXO_QT}::${m}> DESTINATION bin)
endforeach()
if(TARGET qt${PEXO_QT}keychain)
  install(FILES $<TARGET_FILE:qt${PEXO_QT}keychain> DESTINATION bin)
endif()
install(FILES ${PEXO_WINDOWS_PREFIX}/bin/sqlite3.dll ${PEXO_MINGW_DLLS} DESTINATION bin)

# The plugins, where Qt looks beside the program.
set(_pexo_plugins platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle
    printsupport/windowsprintersupport sqldrivers/qsqlite imageformats/qico imageformats/qjpeg imageformats/qgif)
foreach(p IN LISTS _pexo_plugins)
  get_filename_component(dir ${p} DIRECTORY)
  set(file ${PEXO_WINDOWS_PREFIX}/plugins/${p}.dll)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The Qt plugin ${file} is missing (scripts/windows-sdk)")
  endif()
  install(FILES ${file} DESTINATION bin/${dir})
endforeach()

# Qt's Russian catalogues are the host's (.qm files are the same everywhere).
foreach(qm qtbase_ru qt_ru qtserialport_ru)
  set(file /usr/share/qt${PEXO_QT}/translations/${qm}.qm)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing (qttranslations${PEXO_QT}-l10n)")
  endif()
  install(FILES ${file} DESTINATION bin/translations)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/resources/QtLanguage_en.qm DESTINATION share/pexo-configurator/translations)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/pexo-configurator)
install(FILES ${CMAKE_BINARY_DIR}/packaging/settings-reference.md DESTINATION share/doc/pexo-configurator)

add_custom_target(pexo_package_files)
add_dependencies(pexo_package_files ${_pexo_packaged_programs} pexo_settings_reference pexo_translations)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME pexo-configurator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pexo")
set(CPACK_PACKAGE_FILE_NAME "pexo-configurator-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Pexo configurator")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for Pexo vehicle GPS/GLONASS trackers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(CPACK_STRIP_FILES ON)
# The Start-menu entry: the window, in bin\.
set(CPACK_PACKAGE_EXECUTABLES "pexo-configurator;Pexo configurator")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\pexo-configurator.exe")
set(CPACK_NSIS_DISPLAY_NAME "Pexo configurator ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Pexo configurator")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer for 64-bit programs (Debian's nsis has the amd64 stubs).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
include(CPack)
