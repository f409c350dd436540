#!/bin/sh
# Tells whether this machine runs 32-bit Windows programs under Wine: exit 0
# if it does, else 1 with the reason. Where the kernel runs no 32-bit code,
# ./mk test runs the 32-bit tests in an emulated PC instead (vm/run).
loader=/usr/lib/wine/wine
if [ ! -x "$loader" ]; then
  echo "32-bit Wine is missing ($loader): install wine32:i386"
  exit 1
fi
if ! "$loader" --version >/dev/null 2>&1; then
  echo "this kernel cannot run 32-bit programs (IA-32 emulation is off);" \
    "run the 32-bit tests in the emulated PC, after cmake --workflow" \
    "--preset win32-build: vm/run -C . tests/win32_test.sh"
  exit 1
fi
echo "32-bit Wine runs here"
