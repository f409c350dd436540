# The shipped 32-bit Windows build. 32-bit programs cannot run on the build
# machines: this build's tests check the executable as a file.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
