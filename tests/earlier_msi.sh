#!/bin/sh
# Builds the installer as an earlier commit of this repository built it, for
# the upgrade tests: that commit's pkg/msi.sh and stempix.wxs.in, with this
# build's icon and texts, the given LIESMICH.txt and the given program with
# a line appended, so that the earlier program's bytes differ from the
# later one's under the same file version. Every package from before
# release numbers says version 1.2.0.3.
#
#   tests/earlier_msi.sh COMMIT BUILD_DIR EXE LIESMICH OUT.msi COMPANY SUMMARY
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$1 build=$(cd "$2" && pwd) exe=$3 liesmich=$4 out=$5 company=$6
summary=$7
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/pkg" "$tmp/build"
for file in msi.sh stempix.wxs.in msi.env.in; do
  git -C "$root" show "$commit:pkg/$file" > "$tmp/pkg/$file" || {
    echo "earlier_msi: no pkg/$file in $commit (a clone without history?)" >&2
    exit 1
  }
done
version=$(git -C "$root" show "$commit:CMakeLists.txt" |
  sed -n 's/^project(stempix VERSION \([0-9.]*\) .*/\1/p')
for file in stempix.wxs msi.env; do
  sed -e "s|@STEMPIX_COMPANY@|$company|g" -e "s|@STEMPIX_SUMMARY@|$summary|g" \
    -e "s|@PROJECT_VERSION@|$version|g" "$tmp/pkg/$file.in" > "$tmp/build/$file"
done
cp "$build/stempix.ico" "$tmp/build/"
{ cat "$exe"; echo "earlier $commit"; } > "$tmp/stempix.exe"
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct "$commit") \
  sh "$tmp/pkg/msi.sh" "$tmp/build" "$tmp/stempix.exe" "$liesmich" "$out"
