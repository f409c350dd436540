#!/bin/sh
# Runs a test program and passes on its output and exit status once it has
# ended:
#
#   tests/whole_output.sh COMMAND [ARG...]
#
# Wine starts processes of its own from a test program (the console's
# conhost starts the desktop's explorer.exe when a program asks for its
# window), and they inherit the program's output and outlive it: the
# desktop stays while any other test's console is open. ctest waits until
# a test's output is closed, so such a test kept its place in "ctest -j"
# for minutes after it had passed, in the emulated PC. Here only a file
# stays open.
out=$(mktemp) || exit 1
status=0
"$@" > "$out" 2>&1 || status=$?
cat "$out"
rm -f "$out"
exit "$status"
