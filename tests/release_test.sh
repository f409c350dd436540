#!/bin/sh
# Builds the release of the current commit twice, in two fresh clones at two
# different paths one after the other, and expects byte-identical files and
# a record of the build environment.
#
#   tests/release_test.sh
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
built=$(cd "$tmp/first/build/packages" && find . -type f | sed 's|^\./||' |
  grep -vxE 'SHA256SUMS|stempix.buildinfo' | sort | tr '\n' ' ')
[ "$listed" = "$built" ] || fail "SHA256SUMS lists '$listed', built '$built'"
# Every architecture of pkg/architectures has its .deb, in the apt
# repository too, and its tarball.
architectures=$root/pkg/architectures
expected='stempix-*-win32.zip stempix-*-win32.msi apt/Packages apt/Release'
for arch in $(awk '/^[a-z]/ { print $1 }' "$architectures"); do
  expected="$expected stempix_*_$arch.deb apt/stempix_*_$arch.deb"
  expected="$expected stempix-*-linux-$arch.tar.gz"
done
set -f
for pattern in $expected; do
  case " $listed" in
    *" "$pattern" "*) ;;
    *) fail "the release lacks $pattern: $listed" ;;
  esac
done
set +f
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
set -- '^Installed-Build-Depends:' '^ libc6-dev:amd64 (= ' \
  '^Unpacked-Build-Depends:'
while read -r arch triplet _ _ _ tests _; do
  case $arch in '#'* | '') continue ;; esac
  [ "$tests" != host ] || continue
  set -- "$@" "^ g++-$triplet:amd64 (= " "^ libc6-dev-$arch-cross:all (= " \
    "^ libunistring-dev:$arch (= "
done < "$architectures"
for line in "$@"; do
  grep -q "$line" "$buildinfo" ||
    fail "stempix.buildinfo does not name the compilers' and libraries'" \
      "versions: no '$line'"
done
# Each architecture's package and tarball, as the build's own checks check
# the host's (tests/deb_test.sh), with the texts that CPack was given.
text() {
  sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$tmp/first/build/program/CPackConfig.cmake"
}
set -- "$packages"/*.deb
version=${1##*/stempix_} version=${version%%_*}
set -- "$@" "$packages"/*.tar.gz
"$root/tests/deb_test.sh" "$version" "$(text CPACK_PACKAGE_DESCRIPTION_SUMMARY)" \
  "$(text CPACK_PACKAGE_VENDOR)" "$@" || fail "the packages fail their checks"
# apt installs and upgrades them, from files and from a repository.
began=$(date +%s)
"$root/tests/apt_test.sh" "$packages" || fail "apt's checks fail"
echo "release_test: apt's checks took $(($(date +%s) - began)) s"
began=$(date +%s)

cp "$sums" "$tmp/unsigned-sums"
# Both builds signed with the same throwaway keys (an OpenPGP key in a GnuPG
# home of its own, an RSA certificate for Authenticode): the same bytes;
# every signature verifies, and no longer once its file is changed.
keys=$tmp/keys
mkdir -m 700 "$keys" "$keys/gnupg" "$keys/verify"
trap 'for home in "$keys/gnupg" "$keys/verify"; do
    gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true
  done
  rm -rf "${tmp:?}"/*' EXIT
gpg --homedir "$keys/gnupg" --batch --quiet --passphrase '' \
  --quick-gen-key 'stempix release test <release-test@example.org>' \
  ed25519 sign never 2> /dev/null || fail "gpg made no key"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" \
  -out "$keys/cert.pem" -days 1 -subj '/CN=stempix release test' 2> /dev/null ||
  fail "openssl made no certificate"
for copy in first second-copy; do
  STEMPIX_SIGN_GNUPGHOME=$keys/gnupg STEMPIX_SIGN_CERT=$keys/cert.pem \
    STEMPIX_SIGN_KEY=$keys/key.pem "$tmp/$copy/pkg/sign_release.sh" \
    > "$tmp/$copy.log" 2>&1 || { cat "$tmp/$copy.log" >&2; fail "signing failed in $copy"; }
done
(cd "$packages" && sha256sum -c --quiet SHA256SUMS) ||
  fail "the signed files do not match their SHA256SUMS"
for file in SHA256SUMS SHA256SUMS.asc stempix.buildinfo; do
  cmp "$packages/$file" "$tmp/second-copy/build/packages/$file" ||
    fail "two signed builds of the same commit differ in $file"
done
grep -q ' apt/InRelease$' "$packages/SHA256SUMS" ||
  fail "SHA256SUMS lists no apt/InRelease"
gpg --homedir "$keys/verify" --batch --quiet --import "$packages/apt/stempix.asc" \
  2> /dev/null
rm -rf "$tmp/signed"
mkdir -p "$tmp/signed/zip" "$tmp/signed/msi"
(cd "$tmp/signed/zip" && cmake -E tar xf "$packages"/stempix-*-win32.zip)
msiextract -C "$tmp/signed/msi" "$packages"/stempix-*-win32.msi > /dev/null
cmp "$(find "$tmp/signed/zip" -name stempix.exe)" \
  "$(find "$tmp/signed/msi" -name stempix.exe)" ||
  fail "the signed installer's stempix.exe is not the signed zip's"
cp "$packages/SHA256SUMS" "$packages/SHA256SUMS.asc" "$packages/apt/InRelease" \
  "$packages"/stempix-*-win32.msi "$(find "$tmp/signed/zip" -name stempix.exe)" \
  "$(find "$tmp/signed/msi" -name stempixw.exe)" "$tmp/signed/"
cd "$tmp/signed"
msi=$(echo stempix-*-win32.msi)
# Each signature, as a user checks it: "good" as it is, "changed" with one
# byte of the signed file changed.
verify() {
  case $1 in
    SHA256SUMS) gpg --homedir "$keys/verify" --batch --verify SHA256SUMS.asc SHA256SUMS ;;
    InRelease) gpg --homedir "$keys/verify" --batch --verify InRelease ;;
    *) osslsigncode verify -CAfile "$keys/cert.pem" -in "$1" ;;
  esac
}
for file in SHA256SUMS InRelease "$msi" stempix.exe stempixw.exe; do
  verify "$file" > "$tmp/verify.log" 2>&1 ||
    { cat "$tmp/verify.log" >&2; fail "the signature of $file does not verify"; }
  cp "$file" "$file.good"
  if [ "$file" = "$msi" ]; then
    # A value in one of the installer's tables.
    msibuild "$file" -q "UPDATE \`Property\` SET \`Value\` = '0'
      WHERE \`Property\` = 'ARPNOMODIFY'"
  else
    # A byte in the middle: of the signed text, or of the program's code.
    size=$(wc -c < "$file")
    printf 'X' | dd of="$file" bs=1 seek=$((size / 2)) conv=notrunc 2> /dev/null
  fi
  ! cmp -s "$file" "$file.good" || fail "$file did not change"
  ! verify "$file" > "$tmp/verify.log" 2>&1 ||
    { cat "$tmp/verify.log" >&2; fail "$file verifies after a change"; }
  mv "$file.good" "$file"
done
cd "$root"
echo "release_test: signing and its checks took $(($(date +%s) - began)) s"
echo "release_test: two builds of $(git -C "$root" log -1 --format=%h) give" \
  "the same files, unsigned and signed; unsigned:"
cat "$tmp/unsigned-sums"
