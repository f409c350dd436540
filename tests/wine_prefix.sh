# shellcheck shell=sh
# Sourced by the scripts that run Windows programs under Wine in a 64-bit
# prefix, as 64-bit Windows runs the 32-bit stempix.exe (tests/win32_test.sh,
# tests/wow64_test.sh, tests/msi_test.sh).
#
# use_64bit_prefix DIR keeps WINEPREFIX where it is a 64-bit prefix (the
# 32-bit suite's, or vm/run's cached one), else makes one in DIR/prefix and
# exports it, setting own_prefix to "yes". It fails, showing Wine's output,
# where no prefix can be made.
use_64bit_prefix() {
  own_prefix=
  [ ! -d "${WINEPREFIX:-/nonexistent}/drive_c/windows/syswow64" ] || return 0
  export WINEPREFIX="$1/prefix" WINEARCH=win64
  # shellcheck disable=SC2034 # the caller reads it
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
