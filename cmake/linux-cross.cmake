# Cross build for Linux with Debian's cross compilers (g++-TRIPLET), for the
# Debian architecture that the including toolchain file sets as
# STEMPIX_DEB_ARCH. The C and C++ libraries come with the compilers
# (/usr/TRIPLET); libunistring, which apt cannot install beside the host's
# own, comes from Debian's package for that architecture, unpacked into the
# build's own folder (tools/sysroot.sh). The tests run under QEMU's user-mode
# emulator for the processor.
set(CMAKE_SYSTEM_NAME Linux)
# Debian's architecture: the compilers' GNU triplet, the folder of its
# libraries (multiarch), CMake's processor name, QEMU's.
set(STEMPIX_CROSS_arm64 aarch64-linux-gnu aarch64-linux-gnu aarch64 aarch64)
set(STEMPIX_CROSS_armhf
    arm-linux-gnueabihf arm-linux-gnueabihf armv7l arm)
set(STEMPIX_CROSS_i386 i686-linux-gnu i386-linux-gnu i686 i386)
set(STEMPIX_CROSS_ppc64el
    powerpc64le-linux-gnu powerpc64le-linux-gnu ppc64le ppc64le)
set(STEMPIX_CROSS_s390x s390x-linux-gnu s390x-linux-gnu s390x s390x)
list(GET STEMPIX_CROSS_${STEMPIX_DEB_ARCH} 0 STEMPIX_TRIPLET)
list(GET STEMPIX_CROSS_${STEMPIX_DEB_ARCH} 1 STEMPIX_MULTIARCH)
list(GET STEMPIX_CROSS_${STEMPIX_DEB_ARCH} 2 CMAKE_SYSTEM_PROCESSOR)
list(GET STEMPIX_CROSS_${STEMPIX_DEB_ARCH} 3 STEMPIX_QEMU_CPU)
set(CMAKE_C_COMPILER ${STEMPIX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${STEMPIX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${STEMPIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(STEMPIX_QEMU qemu-${STEMPIX_QEMU_CPU}-static)
if(STEMPIX_QEMU)
  # The tests are linked dynamically, with the C and C++ libraries that
  # come with the compilers; the program is static, and needs none.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_QEMU} -L /usr/${STEMPIX_TRIPLET})
endif()
