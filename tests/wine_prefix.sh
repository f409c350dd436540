# shellcheck shell=sh
# Sourced by the scripts that run Windows programs under Wine in a 64-bit
# prefix, as 64-bit Windows runs the 32-bit stempix.exe (tests/win32_test.sh
# and the tests that it runs: tests/msi_test.sh, tests/wow64_test.sh,
# tests/links_test.sh, tests/loop_test.sh, tests/launcher_test.sh).
#
# use_64bit_prefix DIR keeps WINEPREFIX where it is a 64-bit prefix (the
# 32-bit suite's, or vm/run's cached one), else makes one in DIR/prefix and
# exports it, setting own_prefix to "yes". It fails, showing Wine's output,
# where no prefix can be made.
use_64bit_prefix() {
  own_prefix=
  [ ! -d "${WINEPREFIX:-/nonexistent}/drive_c/windows/syswow64" ] || return 0
  export WINEPREFIX="$1/prefix" WINEARCH=win64
  own_prefix=yes
  # wineboot is a 64-bit program in a 64-bit prefix: the 64-bit loader
  # makes the prefix (Debian has no wine64 command, only this loader).
  { WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init && wineserver -w; } \
    > "$1/boot.log" 2>&1 || {
    cat "$1/boot.log" >&2
    echo "cannot make a 64-bit Wine prefix" >&2
    return 1
  }
}

# test_prefix [TEMPLATE] begins a test: a temporary folder in tmp (made by
# mktemp -d, from TEMPLATE where given) and a 64-bit prefix in WINEPREFIX,
# as use_64bit_prefix gives it, or the script ends. At the script's exit,
# the caller's function end_of_test runs first, where it defines one (to
# take away what the test left in a prefix that is not its own), then the
# wineserver of a prefix of the test's own ends, and the folder goes.
# shellcheck disable=SC2120 # TEMPLATE may be left out
test_prefix() {
  tmp=$(mktemp -d ${1:+"$1"})
  own_prefix=
  trap end_test_prefix EXIT
  use_64bit_prefix "$tmp" || exit 1
}
end_test_prefix() {
  if command -v end_of_test > /dev/null; then end_of_test || true; fi
  [ -z "$own_prefix" ] || wineserver -k 2> /dev/null || true
  rm -rf "$tmp"
}
