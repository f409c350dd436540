#!/bin/sh
# Tells whether this machine runs 32-bit Windows programs under Wine: exit 0
# if it does, else 77 with the reason.
loader=/usr/lib/wine/wine
if [ ! -x "$loader" ]; then
  echo "32-bit Wine is missing ($loader): install wine32:i386"
  exit 77
fi
if ! "$loader" --version >/dev/null 2>&1; then
  echo "this kernel cannot run 32-bit programs (IA-32 emulation is off);" \
    "the tests of the 32-bit stempix.exe do not run here"
  exit 77
fi
echo "32-bit Wine runs here"
