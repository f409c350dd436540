# Cross build for Debian's ppc64el.
set(STEMPIX_DEB_ARCH ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
