# Cross build for Debian's arm64.
set(STEMPIX_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
