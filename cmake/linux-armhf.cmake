# Cross build for Debian's armhf.
set(STEMPIX_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC notes at every std::vector<double> passed by value that its calling
# convention changed in GCC 7.1: a note for code linked with objects built
# before, which a static program and its tests never are.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
