#!/usr/bin/env bash
# Builds the .deb from a build, or takes built ones and the release's
# tarballs (stempix-VERSION-linux-ARCH.tar.gz), checks each one's control
# fields or owners and file list, extracts it and runs the program from
# there (under QEMU's user-mode emulator where the package is for another
# architecture), and lints the .debs, all in one run of lintian, whose start
# costs more than its checks of a package.
#
#   tests/deb_test.sh VERSION SUMMARY AUTHORS BUILD_DIR|DEB|TARBALL...
set -euo pipefail
version=$1 summary=$2 authors=$3
shift 3
[ $# -gt 0 ] || { echo "usage: tests/deb_test.sh VERSION SUMMARY AUTHORS BUILD_DIR|DEB|TARBALL..." >&2; exit 2; }
all=$(mktemp -d)
trap 'rm -rf "$all"' EXIT
fail() { echo "deb_test: ${deb:+$(basename "$deb"): }$*" >&2; exit 1; }
architectures=$(cd "$(dirname "$0")/../pkg" && pwd)/architectures
debs=()
# The program of each architecture checked so far: a tarball holds the
# .deb's.
declare -A programs

# A .deb: its control fields, its files, its changelog and copyright.
package() {
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = stempix ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  [ "$(field Description | head -1)" = "$summary" ] ||
    fail "Description: $(field Description)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"

  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
  expected=$(printf '%s\n' ./usr/bin/stempix \
    ./usr/share/doc/stempix/changelog.gz ./usr/share/doc/stempix/copyright \
    ./usr/share/lintian/overrides/stempix ./usr/share/man/man1/stempix.1.gz)
  [ "$files" = "$expected" ] || fail "package files differ:"$'\n'"$files"

  dpkg-deb -x "$deb" "$tmp/root"
  # The changelog and the copyright file are written by hand: they name the
  # version and the authors that CMakeLists.txt sets.
  doc=$tmp/root/usr/share/doc/stempix
  changelog=$(gzip -dc "$doc/changelog.gz")
  [[ $(head -n 1 <<< "$changelog") == "stempix ($version) "* ]] ||
    fail "changelog names another version: $(head -n 1 <<< "$changelog")"
  grep -q "^ -- $authors <" <<< "$changelog" ||
    fail "changelog names other authors than '$authors'"
  grep -q "^Copyright: [0-9]* $authors\$" "$doc/copyright" ||
    fail "copyright names other authors than '$authors'"
  program=$tmp/root/usr/bin/stempix
  # No shared library needed, so no Depends either.
  needed=$(readelf -d "$program" | grep NEEDED || true)
  [ -z "$needed" ] && [ -z "$(field Depends)" ] ||
    fail "shared libraries '$needed' against Depends '$(field Depends)'"
}

# A tarball: one folder named as the file, owned by root, with the program,
# its manual page and the README.
tarball() {
  local name
  name=$(basename "$1" .tar.gz)
  [ "$name" = "stempix-$version-linux-$arch" ] || fail "named for another version"
  listing=$(tar -tvzf "$1" | awk '{ print $1, $2, $6 }')
  expected="drwxr-xr-x 0/0 $name/
-rw-r--r-- 0/0 $name/README.md
-rwxr-xr-x 0/0 $name/stempix
-rw-r--r-- 0/0 $name/stempix.1"
  [ "$listing" = "$expected" ] || fail "the tarball holds:"$'\n'"$listing"
  mkdir "$tmp/root"
  tar -xzf "$1" -C "$tmp/root"
  program=$tmp/root/$name/stempix
  [ -z "$(readelf -d "$program" | grep NEEDED || true)" ] ||
    fail "the program needs shared libraries"
  grep -q "^\.TH STEMPIX 1 .* \"stempix $version\"" "$tmp/root/$name/stempix.1" ||
    fail "the manual page is not version $version's"
}

# Checks one package, built from a build folder or given.
check() {
  from=$1 deb=''
  tmp=$(mktemp -d "$all/package.XXXXXX")
  if [ -d "$from" ]; then
    cpack --config "$from/CPackConfig.cmake" -B "$tmp/out" > "$tmp/cpack.log" ||
      { cat "$tmp/cpack.log"; fail "cpack failed"; }
    deb=$(echo "$tmp/out/stempix_${version}_"*.deb)
  else
    deb=$from
  fi
  [ -f "$deb" ] || fail "no package $deb"
  # The architecture that the file's name gives, as the control file must.
  case $deb in
    *.tar.gz) arch=${deb##*-linux-} arch=${arch%.tar.gz} ;;
    *) arch=${deb##*_} arch=${arch%.deb} ;;
  esac
  # The architecture's line of pkg/architectures: QEMU's name for its
  # processor and what file(1) says of its program.
  local name qemu machine_says
  while read -r name _ _ _ qemu _ machine_says; do
    [ "$name" != "$arch" ] || break
  done < "$architectures"
  [ "$name" = "$arch" ] && [ -n "$machine_says" ] ||
    fail "no line for $arch in $architectures"
  # The program of another architecture runs under QEMU.
  emulator=()
  if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    emulator=("qemu-$qemu-static")
  fi

  if [[ $deb == *.tar.gz ]]; then
    tarball "$deb"
  else
    package
  fi
  if [ -n "${programs[$arch]:-}" ]; then
    cmp -s "$program" "${programs[$arch]}" ||
      fail "the $arch program differs from the one checked before"
  fi
  programs[$arch]=$program
  machine=$(file -b "$program")
  [[ $machine =~ $machine_says && $machine == *"statically linked"* ]] ||
    fail "not a static $arch program: $machine"
  run() { (cd "$tmp/work" && "${emulator[@]}" "$program" "$@"); }
  mkdir "$tmp/work"
  # The usage, its lines ended as the program's own texts end them.
  usage=$(run; echo "status $?") || true
  [[ $usage == "stempix erweitert "*$'\r\n'*$'\r\n'*$'\r\nstatus 0' ]] ||
    fail "usage: $(od -c <<< "$usage" | head -20)"
  # The date, then the date and time of day.
  printf 'log\n' > "$tmp/work/app.log"
  printf 'notes\n' > "$tmp/work/notes.txt"
  before=$(date +%Y%m%d)
  run app.log || fail "the packaged program failed"
  run notes.txt /time || fail "the packaged program failed with /time"
  after=$(date +%Y%m%d)
  renamed=$(cd "$tmp/work" && ls | tr '\n' ' ')
  [[ $renamed =~ ^app-([0-9]{8})\.log\ notes-([0-9]{8})-[0-9]{6}\.txt\ $ ]] ||
    fail "renamed to '$renamed'"
  for day in "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"; do
    [ "$day" = "$before" ] || [ "$day" = "$after" ] ||
      fail "dated $day on $before"
  done
  [ "$(cat "$tmp/work/app-${BASH_REMATCH[1]}.log")" = log ] || fail "content changed"
  # A taken name is refused, and neither file changes.
  dated=app-${BASH_REMATCH[1]}.log
  printf 'new\n' > "$tmp/work/app.log"
  status=0
  run app.log 2> "$tmp/refused" || status=$?
  taken=$(cat "$tmp/work/app.log" "$tmp/work/$dated" | tr '\n' ' ')
  [ "$status" = 2 ] && [ "$taken" = "new log " ] ||
    fail "a taken name: exit $status, files '$taken'"
  [ "$(wc -l < "$tmp/refused")" = 1 ] && grep -q "^stempix: .*$dated" "$tmp/refused" ||
    fail "a taken name: '$(cat "$tmp/refused")'"

  [[ $deb == *.tar.gz ]] || debs+=("$deb")
  echo "deb_test: $(basename "$deb") has the right fields and files, and runs"
}

for from in "$@"; do check "$from"; done
deb=''
if command -v lintian > /dev/null; then
  if ! findings=$(lintian --fail-on error,warning "${debs[@]}" 2>&1); then
    echo "$findings" | grep -v 'running with root privileges' >&2
    fail "lintian"
  fi
  echo "deb_test: lintian finds nothing in ${#debs[@]} package(s)"
fi
