#!/bin/sh
# Fuzzes the command line reader for SECONDS (default 600) with clang's
# libFuzzer: tools/fuzz.sh [SECONDS]. It starts from the corpus in
# fuzz/command_line and keeps what it finds beyond it in build/fuzz/found,
# so the corpus in the repository changes only by hand (see fuzz/README.md).
# A line that the reader gets wrong stops it, saved in build/fuzz/ as
# crash-*, and the script fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
case $seconds in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac
cd "$root"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null
mkdir -p build/fuzz/found
log=build/fuzz/fuzz.log
if ! build/fuzz/command_line_fuzz -max_total_time="$seconds" -timeout=5 \
  -print_final_stats=1 -artifact_prefix=build/fuzz/ \
  build/fuzz/found fuzz/command_line > "$log" 2>&1; then
  cat "$log"
  echo "fuzz: the command line reader failed on a line; see build/fuzz/" >&2
  exit 1
fi
# libFuzzer's final statistics: how many lines it tried.
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz: $runs command lines in ${seconds} s, no fault"
