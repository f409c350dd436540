# Cross build for Debian's s390x.
set(STEMPIX_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
