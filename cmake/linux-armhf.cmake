# Cross build for Debian's armhf.
set(STEMPIX_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
