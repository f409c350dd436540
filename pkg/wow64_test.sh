#!/usr/bin/env bash
# On 64-bit Windows, the usual home of the 32-bit stempix.exe, Windows
# redirects a 32-bit program's names under %windir%\System32 to
# %windir%\SysWOW64. stempix must rename the file that the user named. Wine
# redirects the same way for a 32-bit program in a 64-bit prefix: this runs
# the program there, with a file of the same name and other bytes in each
# folder.
#
#   pkg/wow64_test.sh STEMPIX_EXE
set -euo pipefail
exe=$1
fail() { echo "wow64_test: $*" >&2; exit 1; }
tmp=$(mktemp -d) own_prefix= windows=
name=stempix-wow64-$$
# One cleanup for all: the test's files, and a prefix of its own with its
# wineserver.
cleanup() {
  [ -z "$windows" ] || rm -f "$windows"/system32/$name* "$windows"/syswow64/$name*
  [ -z "$own_prefix" ] || wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# The test run's prefix where it is a 64-bit one, else one of its own.
if [ ! -d "${WINEPREFIX:-/nonexistent}/drive_c/windows/syswow64" ]; then
  export WINEPREFIX=$tmp/prefix WINEARCH=win64
  own_prefix=yes
  WINEDEBUG=-all wine64 wineboot --init > "$tmp/boot.log" 2>&1 ||
    { cat "$tmp/boot.log" >&2; fail "cannot make a 64-bit Wine prefix"; }
fi
windows=$WINEPREFIX/drive_c/windows

# Runs stempix on the name, as Windows spells it, and sets |today| to the
# date it stamps: the program reads its own clock, so a run across midnight
# may give either day's.
run() {
  local before
  before=$(date +%Y%m%d)
  WINEDEBUG=-all /usr/lib/wine/wine "$exe" "$1" > "$tmp/out" 2>&1 ||
    { cat "$tmp/out" >&2; fail "stempix $1 failed"; }
  today=$(date +%Y%m%d)
  stem=${1##*\\}
  stem=${stem%.*}
  [ -e "$windows/system32/$stem-$today.${1##*.}" ] || today=$before
}

# The same name in both folders: only the one in System32 gets the stamp.
printf 'system32\n' > "$windows/system32/$name.log"
printf 'syswow64\n' > "$windows/syswow64/$name.log"
run "C:\\windows\\system32\\$name.log"
[ "$(cat "$windows/system32/$name-$today.log" 2>/dev/null)" = system32 ] ||
  fail "the file in System32 was not renamed: $(ls "$windows/system32" | grep "$name")"
[ "$(cat "$windows/syswow64/$name.log" 2>/dev/null)" = syswow64 ] ||
  fail "the file in SysWOW64 was touched: $(ls "$windows/syswow64" | grep "$name")"

# Only in System32: found there, though SysWOW64 has no such file.
printf 'only\n' > "$windows/system32/$name.txt"
run "C:\\windows\\system32\\$name.txt"
[ "$(cat "$windows/system32/$name-$today.txt" 2>/dev/null)" = only ] ||
  fail "a file only in System32 was not renamed"
echo "wow64_test: names under System32 are the files that the user named"
