#!/bin/sh
# Builds the release of the current commit twice, in two fresh clones at two
# different paths one after the other, and expects byte-identical files and
# a record of the build environment.
#
#   pkg/release_test.sh
#
# ./mk test runs it with ccache as the compiler launcher. The clones then
# lie at two fixed paths in this user's cache, one run at a time: ccache
# keys a compile on those paths, so neither clone is ever served what the
# other compiled, and the check still compares two builds at two paths,
# while a later run compiles only what changed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  tmp=${XDG_CACHE_HOME:-$HOME/.cache}/stempix-release
  mkdir -p "$tmp"
  exec 9> "$tmp.lock"
  flock 9
  rm -rf "${tmp:?}"/*
  trap 'rm -rf "${tmp:?}"/*' EXIT
else
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
fi
fail() { echo "release_test: $*" >&2; exit 1; }

# The two builds run side by side: each is mostly one process at a time.
for copy in first second-copy; do
  git clone -q "$root" "$tmp/$copy"
  ("$tmp/$copy/pkg/release.sh" > "$tmp/$copy.log" 2>&1 ||
    echo "$copy" >> "$tmp/failed") &
done
wait
for copy in $(cat "$tmp/failed" 2>/dev/null); do
  cat "$tmp/$copy.log" >&2
  fail "the release failed in $copy"
done
sums=$tmp/first/build/packages/SHA256SUMS
[ -s "$sums" ] || fail "no SHA256SUMS"
listed=$(awk '{print $2}' "$sums" | sort | tr '\n' ' ')
built=$(cd "$tmp/first/build/packages" && ls | grep -vxE 'SHA256SUMS|stempix.buildinfo' |
  sort | tr '\n' ' ')
[ "$listed" = "$built" ] || fail "SHA256SUMS lists '$listed', built '$built'"
for pattern in 'stempix_*_amd64.deb' 'stempix_*_arm64.deb' \
  'stempix_*_armhf.deb' 'stempix_*_i386.deb' 'stempix_*_ppc64el.deb' \
  'stempix_*_s390x.deb' 'stempix-*-win32.zip' 'stempix-*-win32.msi'; do
  case " $listed" in
    *" "$pattern" "*) ;;
    *) fail "the release lacks $pattern: $listed" ;;
  esac
done
# The installer carries the zip's program and LIESMICH.txt, byte for byte.
packages=$tmp/first/build/packages
mkdir "$tmp/zip" "$tmp/msi"
(cd "$tmp/zip" && cmake -E tar xf "$packages"/stempix-*-win32.zip)
msiextract -C "$tmp/msi" "$packages"/stempix-*-win32.msi > /dev/null
for file in stempix.exe LIESMICH.txt; do
  cmp "$(find "$tmp/zip" -name "$file")" "$(find "$tmp/msi" -name "$file")" ||
    fail "the installer's $file is not the zip's"
done
(cd "$tmp/first/build/packages" && sha256sum -c --quiet SHA256SUMS) ||
  fail "the files do not match their SHA256SUMS"
cmp "$sums" "$tmp/second-copy/build/packages/SHA256SUMS" || {
  diff "$sums" "$tmp/second-copy/build/packages/SHA256SUMS" >&2
  fail "two builds of the same commit differ"
}
# stempix.buildinfo names each released file with the sum in SHA256SUMS,
# and the versions of the compilers and libraries.
buildinfo=$tmp/first/build/packages/stempix.buildinfo
while read -r sum file; do
  grep -qxF " $sum $(wc -c < "$packages/$file") $file" "$buildinfo" ||
    fail "stempix.buildinfo lacks the sum of $file"
done < "$sums"
for line in '^Installed-Build-Depends:' '^ libc6-dev:amd64 (= ' \
  '^ g++-s390x-linux-gnu:amd64 (= ' '^ libc6-dev-armhf-cross:all (= ' \
  '^Unpacked-Build-Depends:' '^ libunistring-dev:ppc64el (= '; do
  grep -q "$line" "$buildinfo" ||
    fail "stempix.buildinfo does not name the compilers' and libraries'" \
      "versions: no '$line'"
done
# Each architecture's package, as the build's own checks check the host's
# (pkg/deb_test.sh), with the texts that CPack was given.
text() {
  sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$tmp/first/build/program/CPackConfig.cmake"
}
set -- "$packages"/*.deb
version=${1##*/stempix_} version=${version%%_*}
"$root/pkg/deb_test.sh" "$version" "$(text CPACK_PACKAGE_DESCRIPTION_SUMMARY)" \
  "$(text CPACK_PACKAGE_VENDOR)" "$@" || fail "the packages fail their checks"
echo "release_test: two builds of $(git -C "$root" log -1 --format=%h) give" \
  "the same files:"
cat "$sums"
