# The 64-bit Windows build, whose tests run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
find_program(STEMPIX_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(STEMPIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_WINE})
endif()
