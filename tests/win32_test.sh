#!/bin/sh
# Runs the shipped 32-bit program's whole suite (ctest --preset win32, built
# before by the workflow win32-build) under Wine in a 64-bit prefix, as on
# 64-bit Windows, where the 32-bit stempix.exe runs under WOW64. The same
# script serves a host whose kernel runs 32-bit code and the emulated PC of
# vm/run, which is such a machine: the prefix is the one in WINEPREFIX when
# that is a 64-bit one (vm/run's cached prefix, fresh for every boot), else a
# new one of its own, removed afterwards.
#
#   tests/win32_test.sh [CTEST-ARGUMENT...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "win32_test: $*" >&2; exit 1; }
"$root/tests/can_run_32bit.sh" > /dev/null || fail "$("$root/tests/can_run_32bit.sh")"

export WINEDEBUG="${WINEDEBUG:--all}"
# The session begun below ends with the suite, in any prefix.
end_of_test() { wineserver -k 2> /dev/null; }
# shellcheck source=tests/wine_prefix.sh
. "$root/tests/wine_prefix.sh"
test_prefix
# One Wine session for the whole suite, begun here with none of the tests'
# output attached. The first program of a session starts the session's own
# processes (services, explorer), which keep its output open until the
# session ends; ctest waits for the end of a test's output, so the test that
# began a session took its place in "ctest -j" until the last Wine program
# of all had ended. The server persists, so no test waits for a new session
# either (half a minute in the emulated PC).
wineserver -p < /dev/null > /dev/null 2>&1
wine cmd /c exit < /dev/null > "$tmp/session.log" 2>&1 ||
  { cat "$tmp/session.log" >&2; fail "cannot begin a Wine session"; }
cd "$root"
ctest --preset win32 "$@"
