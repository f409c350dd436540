#!/bin/sh
# Builds the release files, the .deb for each Debian architecture of
# pkg/architectures (the build host's natively, the others with Debian's
# cross compilers), a tarball of each one's program, an apt repository of
# the .debs (apt/), the Windows zip and installer, into build/packages/
# together with their SHA256SUMS, and records the build environment beside
# them. The same commit with the same packages gives the same bytes
# wherever and whenever it is built: every time stamp is the last commit's,
# and no path of the build machine enters a file.
#
#   pkg/release.sh    (./mk release installs what it needs first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || {
  echo "release: the release is built from a git checkout" >&2
  exit 1
}
export SOURCE_DATE_EPOCH
# The release number counts the commits (CMakeLists.txt), which a shallow
# clone has only some of.
[ "$(git rev-parse --is-shallow-repository)" = false ] || {
  echo "release: a shallow clone gives no release number;" \
    "run git fetch --unshallow first" >&2
  exit 1
}
# Files made by the build keep no trace of this machine's umask or locale.
umask 022
export LC_ALL=C TZ=UTC

out=build/packages
rm -rf "$out" build/*program-packages
mkdir -p "$out"
# Each build's output is kept, and shown only where it fails.
log=build/release.log
built() {
  "$@" > "$log" 2>&1 || {
    cat "$log" >&2
    echo "release: $* failed" >&2
    exit 1
  }
}
# The build host's own architecture and Windows, each by its workflow.
for workflow in deb zip; do
  built cmake --workflow --preset "$workflow" --fresh
done
# Every other architecture of pkg/architectures, cross-built.
cross=$(awk '/^[a-z]/ && $6 != "host" { print $1 }' pkg/architectures)
for arch in $cross; do
  dir=build/$arch-program
  built cmake --preset cross-program --fresh -B "$dir" -DSTEMPIX_DEB_ARCH="$arch"
  built cmake --build "$dir"
  built cpack --config "$dir/CPackConfig.cmake" -B "$dir-packages"
done
rm -f "$log"
cp build/*program-packages/*.deb build/win32-program-packages/*.zip "$out"
# The installer carries the zip's own program and LIESMICH.txt.
zip=$(echo "$out"/*-win32.zip)
mkdir build/win32-program-packages/unpacked
(cd build/win32-program-packages/unpacked && cmake -E tar xf "$root/$zip")
unpacked=$(echo build/win32-program-packages/unpacked/*)
"$root/pkg/msi.sh" build/win32-program "$unpacked/stempix.exe" \
  "$unpacked/LIESMICH.txt" "${zip%.zip}.msi"
# For systems without dpkg, a tarball for each architecture: the .deb's own
# program, its manual page and the README, owned by root and dated by the
# release.
for deb in "$out"/*.deb; do
  arch=${deb##*_} arch=${arch%.deb}
  version=${deb#*/stempix_} version=${version%%_*}
  name=stempix-$version-linux-$arch
  unpacked=build/tarball/$name
  rm -rf build/tarball
  mkdir -p "$unpacked"
  dpkg-deb --fsys-tarfile "$deb" |
    tar -xf - -C build/tarball ./usr/bin/stempix ./usr/share/man/man1/stempix.1.gz
  mv build/tarball/usr/bin/stempix "$unpacked/stempix"
  gzip -dc build/tarball/usr/share/man/man1/stempix.1.gz > "$unpacked/stempix.1"
  cp README.md "$unpacked/README.md"
  chmod 0755 "$unpacked" "$unpacked/stempix"
  chmod 0644 "$unpacked/stempix.1" "$unpacked/README.md"
  tar -C build/tarball --sort=name --format=gnu --owner=0 --group=0 \
    --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" |
    gzip -9n > "$out/$name.tar.gz"
done
rm -rf build/tarball
# The same .debs as an apt repository, to copy to any web or file server.
"$root/pkg/apt_repo.sh" "$out/apt" "$out"/*.deb
"$root/pkg/sums.sh"
# Signed where a key is given, else unsigned.
if [ -n "${STEMPIX_SIGN_CERT:-}${STEMPIX_SIGN_KEY:-}${STEMPIX_SIGN_GNUPGHOME:-}" ]
then
  "$root/pkg/sign_release.sh"
fi
cat "$out/SHA256SUMS"
