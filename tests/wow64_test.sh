#!/usr/bin/env bash
# On 64-bit Windows, the usual home of the 32-bit stempix.exe, Windows
# redirects a 32-bit program's names under %windir%\System32 to
# %windir%\SysWOW64: a name there means one file to a 32-bit caller and
# another to a 64-bit one, and stempix cannot tell which called it, so it
# renames nothing there; named through SysWOW64 or Sysnative, each file is
# renamed. Wine redirects the same way for a 32-bit program in a 64-bit
# prefix: this runs the program there, with a file of the same name and
# other bytes in each folder.
#
#   tests/wow64_test.sh STEMPIX_EXE
set -euo pipefail
exe=$1
fail() { echo "wow64_test: $*" >&2; exit 1; }
windows=
name=stempix-wow64-$$
# The test's files go at the end, also from the test run's prefix.
end_of_test() {
  [ -z "$windows" ] || rm -f "$windows"/system32/$name* "$windows"/syswow64/$name*
}
# The test run's prefix where it is a 64-bit one, else one of its own.
# shellcheck source=tests/wine_prefix.sh
. "$(dirname "$0")/wine_prefix.sh"
test_prefix
windows=$WINEPREFIX/drive_c/windows

# Runs stempix on the name, as Windows spells it, and sets |today| to the
# date it stamps: the program reads its own clock, so a run across midnight
# may give either day's. |folder| is where the file lies.
run() {
  local before folder=$2
  before=$(date +%Y%m%d)
  WINEDEBUG=-all /usr/lib/wine/wine "$exe" "$1" > "$tmp/out" 2>&1 ||
    { cat "$tmp/out" >&2; fail "stempix $1 failed"; }
  today=$(date +%Y%m%d)
  stem=${1##*\\}
  stem=${stem%.*}
  [ -e "$windows/$folder/$stem-$today.${1##*.}" ] || today=$before
}

# The same name in both folders: through System32 it is refused, and
# nothing changes.
printf 'system32\n' > "$windows/system32/$name.log"
printf 'syswow64\n' > "$windows/syswow64/$name.log"
if WINEDEBUG=-all /usr/lib/wine/wine "$exe" "C:\\windows\\system32\\$name.log" \
  > "$tmp/out" 2>&1; then
  fail "a name under System32 that differs in the two views was renamed"
fi
grep -q 'leitet System32 fuer sie nach SysWOW64 um' "$tmp/out" ||
  fail "refused without saying why: $(cat "$tmp/out")"
[ "$(cat "$windows/system32/$name.log")" = system32 ] &&
  [ "$(cat "$windows/syswow64/$name.log")" = syswow64 ] ||
  fail "a refused run changed a file: $(ls "$windows/system32" "$windows/syswow64" | grep "$name")"

# Each named through its own folder: SysWOW64, which no view redirects,
# and Sysnative, the 32-bit view's name for the 64-bit System32.
run "C:\\windows\\syswow64\\$name.log" syswow64
[ "$(cat "$windows/syswow64/$name-$today.log" 2>/dev/null)" = syswow64 ] ||
  fail "the file named through SysWOW64 was not renamed"
run "C:\\windows\\Sysnative\\$name.log" system32
[ "$(cat "$windows/system32/$name-$today.log" 2>/dev/null)" = system32 ] ||
  fail "the file named through Sysnative was not renamed"
echo "wow64_test: a name under System32 renames nothing where the views differ"
