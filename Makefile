# Installs what is missing, builds and runs stempix or its tests. On a
# machine without make, ./mk installs it and runs this file.
#   make run ARGS='notes.txt /time'   build and run stempix on a file
#   make test                         build and run every test
#   make release                      build the release files, reproducibly
#   make bench                        time stempix against mv -n

# How to install: as root directly, else through sudo if there is one.
SUDO := $(shell if [ "$$(id -u)" = 0 ]; then :; \
  elif command -v sudo >/dev/null 2>&1; then echo sudo; else echo none; fi)
BUILD_PACKAGES := cmake ninja-build g++ libc6-dev
RELEASE_PACKAGES := $(BUILD_PACKAGES) g++-mingw-w64-i686 python3 dpkg-dev \
  file git
TEST_PACKAGES := $(RELEASE_PACKAGES) libgtest-dev googletest \
  g++-mingw-w64-x86-64 wine wine64 python3-pefile lintian unzip groff-base \
  mandoc strace bindfs fuse3 wine32:i386 qemu-system-x86 busybox-static
BENCH_PACKAGES := $(BUILD_PACKAGES) hyperfine time valgrind python3

.PHONY: run test release bench build deps-build deps-test deps-release \
  deps-bench

define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' \
	    || echo $$p; done); \
	if [ -n "$$missing" ] && [ "$(SUDO)" = none ]; then \
	  echo "make: missing:" $$missing "- install them as root" \
	    "(apt-get install ...), or run as root or as a user with sudo" >&2; \
	  exit 1; \
	fi; \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  case "$$missing" in *:i386*) \
	    dpkg --print-foreign-architectures | grep -qx i386 || \
	    $(SUDO) dpkg --add-architecture i386;; esac; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
	    --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

deps-release:
	$(call install_missing,$(RELEASE_PACKAGES))

deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))

build: deps-build
	cmake --preset default -DSTEMPIX_TESTS=OFF
	cmake --build --preset default

run: build
	./build/default/stempix $(ARGS)

# Runs the command that follows under Wine, in a prefix of its own made
# afresh and removed afterwards.
IN_FRESH_WINE_PREFIX = prefix=$$(mktemp -d); \
  trap 'wineserver -k 2>/dev/null; rm -rf "$$prefix"' EXIT; \
  WINEPREFIX="$$prefix/wine" WINEDEBUG=-all

# The Windows tests run under Wine: the shipped 32-bit build in a 32-bit
# prefix where the kernel runs 32-bit programs, else in an emulated PC
# (vm/run) booted once for all of them, with one round of the concurrency
# test instead of 20 (a round takes 50 s there); and the 64-bit build in a
# 64-bit prefix.
test: deps-test
	cmake --preset default -DSTEMPIX_TESTS=ON
	cmake --build --preset default
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize --parallel 2
	cmake --preset win32
	cmake --build --preset win32
	if pkg/can_run_32bit.sh >/dev/null; then \
	  $(IN_FRESH_WINE_PREFIX) WINEARCH=win32 ctest --preset win32; \
	else \
	  vm/run -C . env STEMPIX_CONCURRENT_ROUNDS=1 ctest --preset win32; \
	fi
	cmake --preset win64
	cmake --build --preset win64
	$(IN_FRESH_WINE_PREFIX) ctest --preset win64
	pkg/release_test.sh

# The .deb and the Windows zip, with their SHA256SUMS, in build/packages.
release: deps-release
	pkg/release.sh

bench: deps-bench build
	bench/run build/default/stempix
