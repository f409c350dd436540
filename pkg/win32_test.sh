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
own=$(mktemp -d)
# (A persistent server, wineserver -p, would save some seconds in the
# emulated PC, but a Wine program that is its very first client hangs there.)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$own"' EXIT
# shellcheck source=pkg/wine_prefix.sh
. "$root/pkg/wine_prefix.sh"
use_64bit_prefix "$own" || exit 1
cd "$root"
ctest --preset win32 "$@"
