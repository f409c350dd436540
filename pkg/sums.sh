#!/bin/sh
# Writes the sums of every release file in build/packages, the apt
# repository's too, into SHA256SUMS, and stempix.buildinfo beside them.
#
#   pkg/sums.sh   (run by pkg/release.sh and pkg/sign_release.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/build/packages"
rm -f SHA256SUMS SHA256SUMS.asc stempix.buildinfo
find . -type f | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum -- \
  > ../SHA256SUMS
mv ../SHA256SUMS SHA256SUMS
"$root/pkg/buildinfo.sh" > ../stempix.buildinfo
mv ../stempix.buildinfo stempix.buildinfo
