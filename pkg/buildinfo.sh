#!/bin/sh
# Prints what a release was built from and with, in the manner of Debian's
# .buildinfo: the commit, the files' sums and the exact versions of the
# installed packages that the build uses, with all they depend on, and of
# the other architectures' packages that it unpacks. Installing those
# versions (from snapshot.debian.org) and building the same commit gives
# the same bytes.
#
#   pkg/buildinfo.sh > build/packages/stempix.buildinfo
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The packages whose files the release build reads.
# shellcheck source=tools/packages.sh
. "$root/tools/packages.sh"
direct=$BUILT_WITH

echo "Format: 1.0"
echo "Source: stempix"
# The release's version (see CMakeLists.txt), as its packages carry it.
echo "Version: $(dpkg-deb -f build/packages/stempix_*_amd64.deb Version)"
# A build of uncommitted changes says so: its bytes are not the commit's.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "Commit: $(git rev-parse HEAD) (with uncommitted changes)"
else
  echo "Commit: $(git rev-parse HEAD)"
fi
echo "Source-Date-Epoch: $(git log -1 --format=%ct)"
echo "Build-Architecture: $(dpkg --print-architecture)"
echo "Architecture: $(cd build/packages && ls *.deb | sed 's/.*_//; s/\.deb$//' |
  sort | tr '\n' ' ' | sed 's/ $//')"
echo "Build-Origin: $(. /etc/os-release && echo "$PRETTY_NAME")"
echo "Checksums-Sha256:"
(cd build/packages && while read -r sum file; do
  echo " $sum $(wc -c < "$file") $file"
done < SHA256SUMS)
echo "Installed-Build-Depends:"
# shellcheck disable=SC2086
apt-cache depends --recurse --installed --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances $direct 2>/dev/null |
  grep -v -e '^ ' -e '^<' | sort -u |
  xargs dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture} (= ${Version})\n' 2>/dev/null |
  sed -n 's/^ii  / /p' | sort -u | sed '$!s/$/,/'
# The other architectures' libraries, which apt cannot install beside the
# host's own, come unpacked from Debian's packages (tools/sysroot.sh).
echo "Unpacked-Build-Depends:"
cat build/*-program/sysroot/packages | sort -u | sed 's/^/ /; $!s/$/,/'
