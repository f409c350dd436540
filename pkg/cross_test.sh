#!/bin/sh
# Builds and tests the program for other Debian architectures under QEMU's
# user-mode emulator, the architectures side by side: each one's build and
# tests are mostly one process at a time. Shows each one's output in turn.
#
#   pkg/cross_test.sh ARCH...
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || { echo "usage: pkg/cross_test.sh ARCH..." >&2; exit 2; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
cd "$root"
for arch in "$@"; do
  (cmake --workflow --preset "$arch" > "$logs/$arch" 2>&1 ||
    echo "$arch" >> "$logs/failed") &
done
wait
for arch in "$@"; do cat "$logs/$arch"; done
[ ! -s "$logs/failed" ] || {
  echo "cross_test: failed: $(tr '\n' ' ' < "$logs/failed")" >&2
  exit 1
}
