#!/bin/sh
# Unpacks the Debian packages of another architecture that a cross build
# needs, and that apt cannot install beside the host's own (their libc6
# would have to be the host's version): libunistring's headers and static
# library, which alone is kept, so that every program of the build links it
# in and none needs the shared one at run time; for the tests, libc-bin's
# C.UTF-8 locale, whose files are in the target's byte order. They come
# from the host's own Debian mirrors, through a private apt state for that
# architecture in the user's cache, which keeps the packages downloaded
# once; the host's package set and apt's own lists stay as they are.
#
#   tools/sysroot.sh ARCH DIR PACKAGE...   (DIR/usr/include and DIR/usr/lib,
#                       and DIR/packages: each as "NAME:ARCH (= VERSION)")
set -eu
arch=$1 dir=$2
shift 2
packages=$*
cache=${XDG_CACHE_HOME:-$HOME/.cache}/stempix-apt
# Lists of one architecture each: apt's update drops the lists of any
# other.
lists=$cache/lists-$arch
mkdir -p "$lists/partial" "$cache/archives/partial" "$cache/debs"
: > "$cache/status"
# One build at a time updates the lists or downloads.
exec 9> "$cache/lock"
flock 9

apt_private() {
  command=$1
  shift
  "$command" -q -o Dir::State::Lists="$lists" \
    -o Dir::State::status="$cache/status" -o Dir::Cache="$cache" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)" \
    -o APT::Architecture="$arch" -o APT::Architectures::="$arch" "$@"
}

# The version that the lists name, and the file that holds it.
candidate() {
  apt_private apt-cache show --no-all-versions "$1:$arch" 2>/dev/null |
    sed -n 's/^Version: //p; s/^Filename: .*\///p' | tr '\n' ' '
}

rm -rf "$dir"
mkdir -p "$dir"
for package in $packages; do
  set -- $(candidate "$package")
  if [ $# -lt 2 ] || [ ! -s "$cache/debs/$2" ]; then
    # Lists of this architecture, fetched the first time, and again when
    # a package's version is not yet at hand: the mirror may have moved on.
    apt_private apt-get update -qq >/dev/null
    set -- $(candidate "$package")
    [ $# = 2 ] || { echo "sysroot: no $package:$arch" >&2; exit 1; }
    if [ ! -s "$cache/debs/$2" ]; then
      rm -rf "$cache/debs/new"
      mkdir "$cache/debs/new"
      (cd "$cache/debs/new" &&
        apt_private apt-get download -qq "$package:$arch=$1" >/dev/null)
      mv "$cache/debs/new"/*.deb "$cache/debs/$2"
      rmdir "$cache/debs/new"
    fi
  fi
  dpkg-deb -x "$cache/debs/$2" "$dir/new"
  mkdir -p "$dir/usr"
  for part in include lib; do
    [ ! -d "$dir/new/usr/$part" ] || cp -a "$dir/new/usr/$part" "$dir/usr"
  done
  rm -rf "$dir/new"
  echo "$package:$arch (= $1)" >> "$dir/packages"
done
find "$dir/usr" -name '*.so' -delete
