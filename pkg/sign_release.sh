#!/bin/sh
# Signs the release in build/packages, built by pkg/release.sh, with the
# keys given:
#
#   STEMPIX_SIGN_CERT=CERT.pem STEMPIX_SIGN_KEY=KEY.pem   Authenticode: the
#       Windows program, in the zip and in the installer, the context menu's
#       launcher in the installer, and the installer itself (osslsigncode,
#       no time-stamp server)
#   STEMPIX_SIGN_GNUPGHOME=DIR   OpenPGP (a GnuPG home with one secret key):
#       the apt repository's Release (InRelease, Release.gpg) and
#       SHA256SUMS.asc, with the key's public half as apt/stempix.asc
#
#   pkg/sign_release.sh   (pkg/release.sh runs it when a key is given)
#
# Each signature is dated by the release (SOURCE_DATE_EPOCH), so the same
# release signed by the same keys gives the same bytes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
umask 022
export LC_ALL=C TZ=UTC
out=build/packages
fail() { echo "sign_release: $*" >&2; exit 1; }
[ -s "$out/SHA256SUMS" ] || fail "no release in $out: run pkg/release.sh"

if [ -n "${STEMPIX_SIGN_CERT:-}${STEMPIX_SIGN_KEY:-}" ]; then
  [ -r "${STEMPIX_SIGN_CERT:-}" ] && [ -r "${STEMPIX_SIGN_KEY:-}" ] ||
    fail "STEMPIX_SIGN_CERT and STEMPIX_SIGN_KEY name the certificate and" \
      "its key, both readable PEM files"
  authenticode() {  # in, out
    osslsigncode sign -certs "$STEMPIX_SIGN_CERT" -key "$STEMPIX_SIGN_KEY" \
      -h sha256 -n stempix -time "$SOURCE_DATE_EPOCH" -in "$1" -out "$2" \
      > build/sign.log 2>&1 || { cat build/sign.log >&2; fail "osslsigncode failed on $1"; }
    rm -f build/sign.log
  }
  zip=$(echo "$out"/stempix-*-win32.zip)
  tmp=build/signing
  rm -rf "$tmp"
  mkdir -p "$tmp/unpacked"
  (cd "$tmp/unpacked" && cmake -E tar xf "$root/$zip")
  unpacked=$(echo "$tmp"/unpacked/*)
  authenticode "$unpacked/stempix.exe" "$tmp/stempix.exe"
  # The zip again, each entry as it was but the signed program.
  /usr/bin/python3 - "$zip" "$tmp/stempix.exe" "$tmp/signed.zip" <<'PY'
import sys, zipfile
source, exe, target = sys.argv[1:]
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, 'w') as new:
    for entry in old.infolist():
        data = old.read(entry)
        if entry.filename.endswith('/stempix.exe'):
            data = open(exe, 'rb').read()
        copy = zipfile.ZipInfo(entry.filename, entry.date_time)
        copy.compress_type = entry.compress_type
        copy.create_system = entry.create_system
        copy.external_attr = entry.external_attr
        new.writestr(copy, data)
PY
  mv "$tmp/signed.zip" "$zip"
  # The installer of the signed programs, then the installer signed: the
  # build's folder as pkg/msi.sh reads it, with the launcher signed.
  mkdir "$tmp/build"
  for file in msi.env stempix.wxs stempix.ico; do
    cp "build/win32-program/$file" "$tmp/build/"
  done
  authenticode build/win32-program/stempixw.exe "$tmp/build/stempixw.exe"
  "$root/pkg/msi.sh" "$tmp/build" "$tmp/stempix.exe" \
    "$unpacked/LIESMICH.txt" "$tmp/unsigned.msi"
  authenticode "$tmp/unsigned.msi" "$tmp/signed.msi"
  mv "$tmp/signed.msi" "${zip%.zip}.msi"
  rm -rf "$tmp"
fi

if [ -n "${STEMPIX_SIGN_GNUPGHOME:-}" ]; then
  "$root/pkg/apt_repo.sh" --sign "$out/apt"
fi
"$root/pkg/sums.sh"
if [ -n "${STEMPIX_SIGN_GNUPGHOME:-}" ]; then
  # shellcheck source=pkg/gpg_sign.sh
  . "$root/pkg/gpg_sign.sh"
  gpg_sign --detach-sign --armor "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
fi
