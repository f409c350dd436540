#!/usr/bin/env bash
# Builds the Windows zip from the 32-bit build, checks what it holds and runs
# the zipped program under 32-bit Wine.
#
#   tests/zip_test.sh WIN32_BUILD_DIR RELEASE_VERSION VERSION PRODUCT_VERSION COMPANY COPYRIGHT SUMMARY
#
# The release's version names the zip; the arguments after it are the
# build's texts, for check_exe.py.
set -euo pipefail
win32=$1 version=$2
texts=("${@:3}")
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "zip_test: $*" >&2; exit 1; }

unpack() {  # build dir, system name -> unpacked folder
  cpack --config "$1/CPackConfig.cmake" -B "$tmp/$2" > "$tmp/$2.log" ||
    { cat "$tmp/$2.log" >&2; fail "cpack failed for $1"; }
  local zip=$tmp/$2/stempix-$version-$2.zip
  [ -f "$zip" ] || fail "no zip $zip"
  unzip -q "$zip" -d "$tmp/$2/unpacked"
  echo "$tmp/$2/unpacked/stempix-$version-$2"
}

shipped=$(unpack "$win32" win32)
listing=$(cd "$shipped/.." && find . -mindepth 1 | sort)
expected=$(printf '%s\n' "./stempix-$version-win32" \
  "./stempix-$version-win32/LIESMICH.txt" "./stempix-$version-win32/stempix.exe")
[ "$listing" = "$expected" ] || fail "zip holds:"$'\n'"$listing"
/usr/bin/python3 "$here/check_exe.py" "$shipped/stempix.exe" i386 \
  "${texts[@]}" || fail "the zipped stempix.exe is not the shipped program"
readme=$shipped/LIESMICH.txt
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] ||
  fail "LIESMICH.txt lines must end in CR LF"
LC_ALL=C.UTF-8 grep -qP '[^\x00-\x7f]' "$readme" && fail "LIESMICH.txt is not ASCII"
grep -q '^  stempix datei /time' "$readme" || fail "LIESMICH.txt lacks the usage"

reason=$("$here/can_run_32bit.sh") || fail "the zipped program cannot run: $reason"
mkdir "$tmp/work"
printf 'data\n' > "$tmp/work/bericht.txt"
# In the test run's Wine prefix, or in one of its own.
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$tmp/prefix WINEARCH=win32
  trap 'wineserver -k 2>/dev/null; rm -rf "$tmp"' EXIT
fi
(cd "$tmp/work" && WINEDEBUG=-all wine "$shipped/stempix.exe" bericht.txt \
  /TIME > "$tmp/out" 2>&1) || { cat "$tmp/out" >&2; fail "the zipped program failed"; }
renamed=$(cd "$tmp/work" && ls)
[[ $renamed =~ ^bericht-[0-9]{8}-[0-9]{6}\.txt$ ]] || fail "renamed to '$renamed'"
echo "zip_test: the zip holds the 32-bit stempix.exe and LIESMICH.txt, and" \
  "it runs"
