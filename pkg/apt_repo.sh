#!/bin/sh
# Makes a flat apt repository of .deb files: the packages, their index
# (Packages, Packages.gz) and Release, dated SOURCE_DATE_EPOCH, so that the
# same packages give the same bytes. The folder can be copied to any web or
# file server; a user's sources line names the folder and "./".
#
#   pkg/apt_repo.sh DIR DEB...
#   pkg/apt_repo.sh --sign DIR
#
# --sign signs the repository's Release by the key in STEMPIX_SIGN_GNUPGHOME
# (see pkg/gpg_sign.sh): InRelease and Release.gpg, and the key's public
# half beside them as stempix.asc, which the user's apt is given.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
: "${SOURCE_DATE_EPOCH:?}"
if [ "$1" = --sign ]; then
  # shellcheck source=pkg/gpg_sign.sh
  . "$here/gpg_sign.sh"
  cd "$2"
  gpg_sign --clearsign Release InRelease
  gpg_sign --detach-sign Release Release.gpg
  gpg_public_key stempix.asc
  touch -d "@$SOURCE_DATE_EPOCH" InRelease Release.gpg stempix.asc
  exit 0
fi
repo=$1
shift
mkdir -p "$repo"
cp "$@" "$repo/"
architectures=$(for deb in "$@"; do dpkg-deb -f "$deb" Architecture; done |
  LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')
cd "$repo"
# One stanza for each package, in the order of the files' names.
for deb in $(printf '%s\n' "$@" | sed 's|.*/||' | LC_ALL=C sort); do
  apt-ftparchive packages "$deb"
done > Packages
gzip -9nk Packages
apt-ftparchive -o APT::FTPArchive::Release::Origin=stempix \
  -o APT::FTPArchive::Release::Label=stempix \
  -o APT::FTPArchive::Release::Date="$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")" \
  -o APT::FTPArchive::Release::Architectures="$architectures" \
  release . > ../Release.new
mv ../Release.new Release
touch -d "@$SOURCE_DATE_EPOCH" -- *
