# The shipped 32-bit Windows build, whose tests run under 32-bit Wine where
# the kernel runs 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
