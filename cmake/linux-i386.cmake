# Cross build for Debian's i386.
set(STEMPIX_DEB_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
