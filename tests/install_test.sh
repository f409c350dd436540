#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks the installed files
# exactly, runs the installed program on a file and lints its manual page.
#
#   tests/install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
listing=$(cd "$tmp/prefix" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' ./bin ./bin/stempix ./share ./share/man \
  ./share/man/man1 ./share/man/man1/stempix.1)
[ "$listing" = "$expected" ] || fail "installed files differ:"$'\n'"$listing"

mkdir "$tmp/work"
printf 'notes\n' > "$tmp/work/notes.txt"
(cd "$tmp/work" && "$tmp/prefix/bin/stempix" notes.txt /time) ||
  fail "the installed program failed"
renamed=$(cd "$tmp/work" && ls)
[[ $renamed =~ ^notes-[0-9]{8}-[0-9]{6}\.txt$ ]] || fail "renamed to '$renamed'"
[ "$(cat "$tmp/work/$renamed")" = notes ] || fail "content changed"

man=$tmp/prefix/share/man/man1/stempix.1
grep -q "\"stempix $version\"" "$man" || fail "manual page lacks version $version"
LC_ALL=C.UTF-8 grep -qP '[^\x00-\x7f]' "$man" && fail "manual page is not plain ASCII"
warnings=$(groff -ww -z -man "$man" 2>&1; mandoc -T lint -W warning "$man" 2>&1)
[ -z "$warnings" ] || fail "manual page warnings:"$'\n'"$warnings"
echo "install_test: installed files, installed program and manual page are right"
