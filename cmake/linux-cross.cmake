# Cross build for a Debian architecture (the cache variable STEMPIX_DEB_ARCH,
# which the presets set) with Debian's cross compilers (g++-TRIPLET), as
# pkg/architectures describes it. The C and C++ libraries come with the
# compilers (/usr/TRIPLET); libunistring, which apt cannot install beside
# the host's own, comes from Debian's package for that architecture,
# unpacked into the build's own folder (tools/sysroot.sh). The tests run
# under QEMU's user-mode emulator for the processor, or, for an architecture
# whose code the host's kernel runs itself, by the target's own loader.
set(CMAKE_SYSTEM_NAME Linux)
# CMake's checks of the compilers configure projects of their own, which
# see the cache of this one only as told.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STEMPIX_DEB_ARCH)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../pkg/architectures rows
     REGEX "^[a-z0-9]+ ")
set(row "")
set(known "")
foreach(line IN LISTS rows)
  string(REGEX MATCHALL "[^ ]+" fields "${line}")
  list(GET fields 0 arch)
  list(GET fields 5 tests)
  if(NOT tests STREQUAL "host")
    list(APPEND known ${arch})
  endif()
  if(arch STREQUAL "${STEMPIX_DEB_ARCH}" AND NOT tests STREQUAL "host")
    set(row ${fields})
  endif()
endforeach()
if(NOT row)
  list(JOIN known ", " known)
  message(FATAL_ERROR "STEMPIX_DEB_ARCH is '${STEMPIX_DEB_ARCH}': give one of"
                      " ${known} (-DSTEMPIX_DEB_ARCH=ARCH)")
endif()
list(GET row 1 STEMPIX_TRIPLET)
list(GET row 2 STEMPIX_MULTIARCH)
list(GET row 3 CMAKE_SYSTEM_PROCESSOR)
list(GET row 4 STEMPIX_QEMU_CPU)
list(GET row 5 STEMPIX_TESTS_RUN)

set(CMAKE_C_COMPILER ${STEMPIX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${STEMPIX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${STEMPIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(STEMPIX_DEB_ARCH STREQUAL "armhf")
  # GCC notes at every std::vector<double> passed by value that its calling
  # convention changed in GCC 7.1: a note for code linked with objects built
  # before, which a static program and its tests never are.
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
endif()

# The tests are linked dynamically, with the C and C++ libraries that come
# with the compilers; the program is static, and needs none: the emulator
# alone runs it (STEMPIX_PROGRAM_EMULATOR), and where the kernel runs the
# code itself, nothing.
if(STEMPIX_TESTS_RUN STREQUAL "native")
  file(GLOB STEMPIX_NATIVE_LOADER /usr/${STEMPIX_TRIPLET}/lib/ld-linux*.so.*)
  if(STEMPIX_NATIVE_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_NATIVE_LOADER}
        --library-path /usr/${STEMPIX_TRIPLET}/lib)
  endif()
  set(STEMPIX_PROGRAM_EMULATOR "")
else()
  find_program(STEMPIX_QEMU qemu-${STEMPIX_QEMU_CPU}-static)
  if(STEMPIX_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${STEMPIX_QEMU} -L /usr/${STEMPIX_TRIPLET})
    set(STEMPIX_PROGRAM_EMULATOR ${STEMPIX_QEMU})
  endif()
endif()
