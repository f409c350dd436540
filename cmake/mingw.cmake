# Cross build for Windows with Debian's MinGW-w64, for the processor that the
# including toolchain file sets. The posix thread model gives GoogleTest the
# std::mutex it needs.
set(CMAKE_SYSTEM_NAME Windows)
set(STEMPIX_MINGW ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${STEMPIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STEMPIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${STEMPIX_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${STEMPIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The tests run under Wine's loader for the build's processor (the launcher
# /usr/bin/wine takes the 32-bit one whenever that is installed).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(STEMPIX_WINE_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
  find_program(STEMPIX_WINE_LOADER wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(STEMPIX_WINE_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_WINE_LOADER})
endif()
