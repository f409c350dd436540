#!/usr/bin/env bash
# Builds the .deb from a build, checks its control fields and file list,
# extracts it and runs the program from there, and lints it.
#
#   pkg/deb_test.sh BUILD_DIR VERSION SUMMARY AUTHORS
set -euo pipefail
build=$1 version=$2 summary=$3 authors=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" > "$tmp/cpack.log" ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$tmp/out/stempix_${version}_${arch}.deb
[ -f "$deb" ] || fail "no package $deb"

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
mkdir "$tmp/work"
printf 'log\n' > "$tmp/work/app.log"
(cd "$tmp/work" && "$program" app.log) || fail "the packaged program failed"
renamed=$(cd "$tmp/work" && ls)
[[ $renamed =~ ^app-[0-9]{8}\.log$ ]] || fail "renamed to '$renamed'"

if command -v lintian > /dev/null; then
  if ! findings=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "$findings" | grep -v 'running with root privileges' >&2
    fail "lintian"
  fi
fi
echo "deb_test: $(basename "$deb") has the right fields and files, and runs"
