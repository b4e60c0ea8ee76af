# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# posix-threads variant, which std::thread and std::mutex need), against the
# libraries scripts/windows-sdk builds: PEXO_WINDOWS_PREFIX (or the environment
# variable of that name) is that prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_pexo_cross x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_pexo_cross}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_pexo_cross}-g++-posix)
set(CMAKE_RC_COMPILER ${_pexo_cross}-windres)

if(NOT PEXO_WINDOWS_PREFIX AND DEFINED ENV{PEXO_WINDOWS_PREFIX})
  set(PEXO_WINDOWS_PREFIX "$ENV{PEXO_WINDOWS_PREFIX}")
endif()
if(NOT PEXO_WINDOWS_PREFIX)
  message(FATAL_ERROR "PEXO_WINDOWS_PREFIX: the prefix scripts/windows-sdk prints")
endif()
set(PEXO_WINDOWS_PREFIX "${PEXO_WINDOWS_PREFIX}" CACHE PATH "Windows libraries (scripts/windows-sdk)")
# try_compile projects see the toolchain file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PEXO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_pexo_cross} "${PEXO_WINDOWS_PREFIX}")
set(CMAKE_PREFIX_PATH "${PEXO_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine. A wine prefix of the build's own, so that
# nothing reaches the user's ~/.wine.
find_program(PEXO_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PEXO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PEXO_WINE}")
endif()
