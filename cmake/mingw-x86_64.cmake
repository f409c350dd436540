# Cross build for x86_64 Windows with Debian's MinGW-w64.
# The posix thread model gives GoogleTest the std::mutex it needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests run under Wine.
find_program(STEMPIX_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(STEMPIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_WINE})
endif()
