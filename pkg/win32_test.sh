#!/bin/sh
# Runs the shipped 32-bit program's whole suite (ctest --preset win32, built
# before by the workflow win32-build) under Wine in a 64-bit prefix, as on
# 64-bit Windows, where the 32-bit stempix.exe runs under WOW64. The same
# script serves a host whose kernel runs 32-bit code and the emulated PC of
# vm/run, which is such a machine: the prefix is the one in WINEPREFIX when
# that is a 64-bit one (vm/run's cached prefix, fresh for every boot), else a
# new one of its own, removed afterwards.
#
#   pkg/win32_test.sh [CTEST-ARGUMENT...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "win32_test: $*" >&2; exit 1; }
"$root/pkg/can_run_32bit.sh" > /dev/null || fail "$("$root/pkg/can_run_32bit.sh")"

export WINEDEBUG="${WINEDEBUG:--all}"
own=
if [ ! -d "${WINEPREFIX:-/nonexistent}/drive_c/windows/syswow64" ]; then
  own=$(mktemp -d)
  export WINEPREFIX="$own/prefix" WINEARCH=win64
  # wineboot is a 64-bit program in a 64-bit prefix: the 64-bit loader
  # makes the prefix (Debian has no wine64 command, only this loader).
  { /usr/lib/wine/wine64 wineboot --init && wineserver -w; } \
    > "$own/boot.log" 2>&1 ||
    { cat "$own/boot.log" >&2; fail "cannot make a 64-bit Wine prefix"; }
fi
cd "$root"
# (A persistent server, wineserver -p, would save some seconds in the
# emulated PC, but a Wine program that is its very first client hangs there.)
trap 'wineserver -k 2>/dev/null || true; [ -z "$own" ] || rm -rf "$own"' EXIT
ctest --preset win32 "$@"
