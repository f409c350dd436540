#!/bin/sh
# Builds the release files, the .deb and the Windows zip, into
# build/packages/ together with their SHA256SUMS. The same commit gives the
# same bytes wherever and whenever it is built: every time stamp is the last
# commit's, and no path of the build machine enters a file.
#
#   pkg/release.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || {
  echo "release: the release is built from a git checkout" >&2
  exit 1
}
export SOURCE_DATE_EPOCH
# Files made by the build keep no trace of this machine's umask or locale.
umask 022
export LC_ALL=C TZ=UTC

work=$root/build/release
out=$root/build/packages
rm -rf "$work" "$out"
mkdir -p "$out"
for preset in default win32; do
  cmake --preset "$preset" -B "$work/$preset" -DSTEMPIX_TESTS=OFF >/dev/null
  cmake --build "$work/$preset"
  cpack --config "$work/$preset/CPackConfig.cmake" -B "$work/$preset-packages" \
    >/dev/null
  cp "$work/$preset-packages"/*.deb "$work/$preset-packages"/*.zip "$out" \
    2>/dev/null || true
done
cd "$out"
sha256sum -- * > SHA256SUMS
cat SHA256SUMS
