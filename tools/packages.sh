# The Debian packages that each task needs, read by ./mk, which installs
# them, and by pkg/buildinfo.sh, which records the versions that a release
# was built with; both set $root to the checkout first.

# Building the native program.
BUILD="cmake ninja-build g++ libc6-dev libunistring-dev"
# The quick tier (./mk check): the build, GoogleTest, strace for the fault
# tests, and ccache, which keeps a rebuild short. ./mk check installs
# nothing; it names what is missing.
CHECK="$BUILD libgtest-dev strace ccache"
# Debian's cross compilers, for the .deb of each other architecture of
# pkg/architectures.
CROSS=$(awk '/^[a-z]/ && $6 != "host" { printf "g++-%s ", $2 }' \
  "$root/pkg/architectures")
# What the release build reads: the compilers, the C and C++ libraries that
# are linked in statically, CMake and CPack, Python for the icon, dpkg for
# the .deb's metadata, wixl and msitools for the Windows installer,
# faketime, which dates the installer by the release, not by the clock,
# apt-utils for the apt repository's index (apt-ftparchive), and, for a
# signed release, gnupg and osslsigncode.
BUILT_WITH="$BUILD $CROSS g++-mingw-w64-i686 python3 dpkg-dev wixl msitools
  faketime apt-utils gnupg osslsigncode"
RELEASE="$BUILT_WITH file git"
# The tests (locales: a Russian locale for the installer under code page
# 1251). The file systems' suite's servers and mount helpers (samba,
# nfs-kernel-server, rpcbind, cifs-utils) are not here: installed, they
# would enable and start their services on this machine. vm/fs_test.sh has
# Debian's packages unpacked into the emulated PC instead (vm/run -p).
TEST="$RELEASE libgtest-dev googletest g++-mingw-w64-x86-64 wine wine64
  wine32:i386 python3-pefile lintian unzip groff-base mandoc strace bindfs
  fuse3 fusefat dosfstools qemu-system-x86 busybox-static
  e2fsprogs xfsprogs btrfs-progs
  exfatprogs iproute2 clang libclang-rt-14-dev time ccache xz-utils
  qemu-user-static debootstrap openssl locales spin"
# The model of the rename without replacing (model/check): Spin, whose
# verifier gcc compiles (or clang, where installed: the tests have it).
MODEL="spin gcc"
BENCH="$BUILD hyperfine time valgrind python3"
# The command line's fuzz target: clang and its libFuzzer.
FUZZ="$BUILD clang libclang-rt-14-dev"
