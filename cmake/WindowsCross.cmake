# The Windows build made on Linux (cmake/toolchain-mingw64.cmake): Linguist's
# lrelease is the host's, and the programs the build and the tests run go
# through build-windows/wine-run, which knows where the DLLs are.
if(NOT Qt${PEXO_QT}LinguistTools_DIR)
  file(GLOB _pexo_lt /usr/lib/*-linux-gnu/cmake/Qt${PEXO_QT}LinguistTools)
  if(NOT _pexo_lt)
    message(FATAL_ERROR "The host's Qt Linguist tools are missing (scripts/deps --windows)")
  endif()
  list(GET _pexo_lt 0 _pexo_lt)
  set(Qt${PEXO_QT}LinguistTools_DIR "${_pexo_lt}" CACHE PATH "The host's Qt Linguist tools")
endif()

# The mingw runtime DLLs the programs need beside them.
set(PEXO_MINGW_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _pexo_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_pexo_dll}" OR NOT EXISTS "${_pexo_dll}")
    message(FATAL_ERROR "The compiler does not know where ${dll} is")
  endif()
  list(APPEND PEXO_MINGW_DLLS "${_pexo_dll}")
endforeach()

# A path of the build as the programs under wine name it (Z: is wine's "/").
set(PEXO_RUN_PATH_PREFIX "Z:")

if(PEXO_WINE)
  set(PEXO_WINESERVER /usr/lib/wine/wineserver)
  if(NOT EXISTS ${PEXO_WINESERVER})
    find_program(PEXO_WINESERVER NAMES wineserver64 wineserver)
  endif()
  set(PEXO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(PEXO_WINEPATH "Z:${PEXO_WINDOWS_PREFIX}/bin")
  foreach(dll IN LISTS PEXO_MINGW_DLLS)
    get_filename_component(_pexo_dir "${dll}" DIRECTORY)
    string(APPEND PEXO_WINEPATH ";Z:${_pexo_dir}")
  endforeach()
  # The offscreen platform of the Windows Qt has no fontconfig: it takes the
  # fonts of one folder, and without any it draws nothing and measures texts
  # wide. The tests get the sans face the Linux suite draws with, alone, so
  # that no other face of the folder stands in for the default one.
  set(PEXO_TEST_FONTS ${CMAKE_BINARY_DIR}/test-fonts)
  foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique DejaVuSansMono)
    set(_pexo_face /usr/share/fonts/truetype/dejavu/${face}.ttf)
    if(NOT EXISTS ${_pexo_face})
      message(FATAL_ERROR "The host's DejaVu fonts are missing (scripts/deps --windows)")
    endif()
    file(COPY ${_pexo_face} DESTINATION ${PEXO_TEST_FONTS})
  endforeach()
  # The window finds Qt's Russian catalogue beside itself on Windows, where
  # the installer puts it (bin\translations): beside the window's suites too.
  set(_pexo_qm /usr/share/qt${PEXO_QT}/translations/qtbase_ru.qm)
  if(NOT EXISTS ${_pexo_qm})
    message(FATAL_ERROR "${_pexo_qm} is missing (qttranslations${PEXO_QT}-l10n)")
  endif()
  file(COPY ${_pexo_qm} DESTINATION ${CMAKE_BINARY_DIR}/tests/app/translations)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine_run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine_qtest.in ${CMAKE_BINARY_DIR}/wine-qtest @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
