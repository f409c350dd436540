#!/bin/sh
# stempix's one front door: installs with apt-get what a task needs, then
# builds, runs, tests, releases or benchmarks through CMake's workflow
# presets (CMakePresets.json).
#
#   ./mk run NAME [/time]     build stempix and run it, here, on NAME
#   ./mk check                the quick tier: build, unit, program and fault tests
#   ./mk test                 build and run every test
#   ./mk release              build the release files into build/packages
#   ./mk bench                time stempix against mv -n and the shell
#   ./mk fuzz [SECONDS]       fuzz the command line reader (600 s)
#   ./mk model [NAME]         check the rename's model, or a known-bad variant
set -eu
root=$(cd "$(dirname "$0")" && pwd)

# BUILD, CHECK, RELEASE, TEST and BENCH: the packages of each task.
# shellcheck source=tools/packages.sh
. "$root/tools/packages.sh"

# Sets $missing to those of the Debian packages that are not installed.
find_missing() {
  missing=
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null |
      grep -q 'ok installed' || missing="$missing $package"
  done
}

# Installs the Debian packages that are missing: as root, else through sudo,
# else it says what to install and stops. apt-get update runs only when
# something is missing.
need() {
  find_missing "$@"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    sudo=
  elif command -v sudo >/dev/null 2>&1; then
    sudo=sudo
  else
    echo "mk: missing:$missing - install them as root" \
      "(apt-get install ...), or run ./mk as root or as a user with sudo" >&2
    exit 1
  fi
  echo "installing:$missing"
  case $missing in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 ||
      $sudo dpkg --add-architecture i386 ;;
  esac
  $sudo apt-get update -qq
  entries_before=$(boot_entries)
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends $missing
  take_out_new_boot_entries "$entries_before"
}

# The links that start something at boot: those under /etc/systemd/system
# (but masks, which stop something from starting) and the System V init
# scripts' under /etc/rc?.d, one per line, sorted.
boot_entries() {
  find /etc/systemd/system /etc/rc?.d -type l \
    ! -lname /dev/null 2>/dev/null | LC_ALL=C sort
}

# What ./mk installs are tools, but a few of the packages they depend on
# enable something at boot on installation (on a machine that lacked them:
# man-db's daily timer, procps's boot script). The boot entries that
# installing added, and only those, are taken out again, a systemd unit's
# with Debian's helper, which notes it (so that an upgrade does not enable
# it again), and what that started is stopped: the machine starts at boot
# what it did before. (A System V script's links come back if its package
# is installed anew.) take_out_new_boot_entries BEFORE, where BEFORE
# is what boot_entries printed before installing.
take_out_new_boot_entries() {
  added=$(boot_entries | grep -vxF -e "$1") || return 0
  echo "$added" | sed -n 's,^/etc/systemd/system/[^/]*\.\(wants\|requires\)/,,p' |
    while read -r unit; do
      $sudo deb-systemd-helper disable "$unit" 2>/dev/null || true
      [ ! -d /run/systemd/system ] || $sudo systemctl stop "$unit" || true
    done
  echo "$added" | while read -r link; do
    [ ! -L "$link" ] || $sudo rm -f "$link"
  done
  echo "taken out of the boot again, as installing added them:" \
    "$(echo "$added" | tr '\n' ' ')"
}

workflow() { (cd "$root" && cmake --workflow --preset "$1"); }

# The test builds compile through ccache (~/.cache/ccache), so that a
# later run, from this clone or another, compiles only what changed.
use_ccache() {
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}

# Runs COMMAND in the background in a session of its own, its wall and CPU
# time (its processes' together) noted in build/times/NAME for the table at
# the end: in_session NAME NICENESS COMMAND... (the session's id goes to
# $started). The kernel first shares the processors out between sessions
# (its autogroups) and only then between the processes of one by their nice
# values, so the niceness is also given to the session itself, where the
# kernel has autogroups (/proc/self/autogroup). The kernel takes such a
# change from a user other than root only once in a tenth of a second
# (EAGAIN), so a session tries a few times.
in_session() {
  name=$1 niceness=$2
  shift 2
  mkdir -p "$root/build/times"
  setsid /usr/bin/time -f '%e %U %S' -o "$root/build/times/$name" \
    sh -c 'tries=0
      until { echo "$0" > /proc/self/autogroup; } 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -lt 10 ] && [ -e /proc/self/autogroup ] || break
        sleep 0.1
      done
      exec nice -n "$0" "$@"' "$niceness" "$@" &
  started=$!
  groups="$groups $started"
}

# The suites in emulated PCs (and the shipped 32-bit program's, where it
# runs here) take longest and wait for nothing else: they keep the normal
# priority, and every other step runs at a lower one, so that they get a
# core whenever they need one.
priority_of() {
  case $1 in
    */vm/run | */vm/fs_test.sh | */tests/win32_test.sh) echo 0 ;;
    *) echo 10 ;;
  esac
}

# Runs a step and waits for it: timed NAME COMMAND...
timed() {
  name=$1
  shift
  in_session "$name" "$(priority_of "$1")" "$@"
  wait "$started"
}

# Starts a suite, its output kept in build/NAME.log until it ends:
# in_background NAME COMMAND...
in_background() {
  name=$1
  shift
  in_session "$name" "$(priority_of "$1")" "$@" > "$root/build/$name.log" 2>&1
}

# Waits for a suite started by in_background; shows its whole output if it
# failed, else what it says besides its passed checks.
await() {  # pid, name, title
  echo "$3:"
  if ! wait "$1"; then
    cat "$root/build/$2.log"
    echo "mk: $3 failed" >&2
    exit 1
  fi
  grep -v -e '^ok ' -e 'Passed' -e '^ *Start ' \
    "$root/build/$2.log"
}

# Where the time went: wall and CPU seconds of each step.
time_table() {
  echo "step                      wall s   CPU s"
  for file in "$root"/build/times/*; do
    awk -v step="$(basename "$file")" \
      'NF == 3 { printf "%-24s %7.0f %7.0f\n", step, $1, $2 + $3 }' "$file"
  done
}

test_all() {
  # Every suite runs here: a test that would skip fails instead.
  export STEMPIX_NO_SKIPS=1
  # The suites in emulated PCs run beside the others, each on one core;
  # a step that fails takes them with it.
  groups='' win64_prefix='' msi_pid=''
  trap 'for group in $groups; do kill -- "-$group" 2>/dev/null || true; done
    [ -z "$win64_prefix" ] || {
      WINEPREFIX=$win64_prefix/wine wineserver -k 2>/dev/null || true
      rm -rf "$win64_prefix"; }' EXIT
  # Every step runs in a session of its own, which a ^C at the terminal
  # does not reach: the trap above ends them.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  cd "$root"
  rm -rf "$root/build/times"
  use_ccache
  began=$(date +%s)
  # The file systems' suite (see vm/fs_test.py) is the longest step: it
  # starts first, as soon as the program is built, in three emulated PCs
  # side by side (the local file systems, NFS and SMB). Most of each is
  # waiting for staged steps.
  timed build sh -c \
    'cmake --preset default >/dev/null && cmake --build --preset default'
  # The model of the rename without replacing, before the emulated PCs and
  # the other builds take the cores, so that its time in the table is its
  # own: the design holds in every search, and every known-bad variant
  # fails.
  timed model sh -c '"$0"/model/check && "$0"/model/check --variants' "$root"
  # Where the shipped 32-bit program's suite runs (see below) decides how
  # many emulated PCs the file systems get: one, where that suite takes
  # the other core in an emulated PC of its own.
  runs_32bit=''
  "$root/tests/can_run_32bit.sh" >/dev/null && runs_32bit=yes
  if [ -z "${STEMPIX_WIN32_IN_VM:-}" ] && [ -n "$runs_32bit" ]; then
    win32_here=yes fs_groups="local nfs smb"
  else
    win32_here='' fs_groups=all
  fi
  fs_pids=
  for group in $fs_groups; do
    in_background "fs-$group" \
      "$root/vm/fs_test.sh" "$root/build/default/stempix" 30 "$group"
    fs_pids="$fs_pids $started"
  done
  # The shipped 32-bit program's suite runs under Wine in a 64-bit prefix,
  # as on 64-bit Windows (tests/win32_test.sh): here where the kernel runs
  # 32-bit code, else, or when STEMPIX_WIN32_IN_VM is set, in an emulated
  # PC booted once, with one round of the concurrency test (see vm/README.md
  # for what a round costs there).
  timed win32-build cmake --workflow --preset win32-build
  if [ -n "$win32_here" ]; then
    in_background win32 "$root/tests/win32_test.sh"
    win32_pid=$started
    win32_title="win32 (tests/win32_test.sh)"
  else
    # The installer's package checks and the exe's as a file run no 32-bit
    # code and cost minutes in the emulated PC: they run here, the
    # installer's in a prefix of their own. The reader's lines against the
    # C run-time's reading of them, a process for each line, run in the
    # 64-bit twin's suite here (win64 below): Wine's C run-time reads a
    # command line with the same code at either width, and the 32-bit
    # program's reader is still held against shell32's reading there.
    # One processor there: the file systems' emulated PC and the steps
    # here share the host's two cores with it, and a guest of two
    # processors that gets less than two cores spins away much of what it
    # gets, as one processor waits for the other to run again. Three tests
    # at a time keep it busy while Wine's processes wait on each other.
    on_host='msi|exe_file|launcher_file'
    in_background win32 "$root/vm/run" -c 1 -C "$root" \
      env STEMPIX_CONCURRENT_ROUNDS=1 tests/win32_test.sh \
      -E "^($on_host|program_command_line)\$" -j 3
    win32_pid=$started
    win32_title="win32 (tests/win32_test.sh, in the emulated PC)"
    in_background msi env -u WINEPREFIX ctest --preset win32 -R "^($on_host)\$"
    msi_pid=$started
  fi
  # The release's reproducibility check builds in clones of its own, at two
  # paths that ccache keys apart (see tests/release_test.sh).
  in_background release env -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR \
    -u CCACHE_SLOPPINESS "$root/tests/release_test.sh"
  release_pid=$started
  # The tests of other Debian architectures, as pkg/architectures says:
  # under QEMU's user-mode emulator (a 64-bit one, a 32-bit one and the
  # big-endian one), and those whose code this kernel runs itself where it
  # does (i386, which hangs in Debian 12's qemu-i386). The release's check
  # above checks all their packages. The races of concurrent runs are the
  # host kernel's renames there too, which the native build's tests race
  # three rounds: one round each. Side by side: each one's build and tests
  # are mostly one process at a time.
  cross_archs=$(awk -v native="$runs_32bit" '/^[a-z]/ &&
      ($6 == "qemu" || ($6 == "native" && native)) { print $1 }' \
    "$root/pkg/architectures")
  cross_pids=
  for arch in $cross_archs; do
    in_background "cross-$arch" env STEMPIX_CONCURRENT_ROUNDS=1 \
      cmake --workflow --preset "$arch"
    cross_pids="$cross_pids $started"
  done
  # The quick tier's tests (./mk check) beside them: a plain fault ends the
  # run, and every step with it, within the first minute.
  timed check ctest --preset check
  # The command line reader, fuzzed for a short while (./mk fuzz for long),
  # in the background: it runs for a set time, however much it gets done.
  in_background fuzz "$root/tools/fuzz.sh" 30
  fuzz_pid=$started
  # What the quick tier leaves out of the native build's tests: the
  # installed files and the .deb.
  in_background package ctest --preset package
  package_pid=$started
  # The 64-bit twin's suite, under Wine in a fresh 64-bit prefix, beside the
  # sanitizer's: much of either is waiting for processes.
  win64_prefix=$(mktemp -d)
  in_background win64 env WINEPREFIX="$win64_prefix/wine" \
    WINEARCH=win64 WINEDEBUG=-all cmake --workflow --preset win64
  win64_pid=$started
  timed sanitize cmake --workflow --preset sanitize
  await "$package_pid" package "the native package checks"
  await "$fuzz_pid" fuzz "fuzz (tools/fuzz.sh)"
  await "$release_pid" release "release (tests/release_test.sh)"
  await "$win64_pid" win64 "win64"
  set -- $cross_pids
  for arch in $cross_archs; do
    await "$1" "cross-$arch" "$arch (cmake --workflow --preset $arch)"
    shift
  done
  [ -z "${msi_pid:-}" ] ||
    await "$msi_pid" msi "the installer's package checks (here)"
  await "$win32_pid" win32 "$win32_title"
  set -- $fs_pids
  for group in $fs_groups; do
    await "$1" "fs-$group" \
      "file systems: $group (vm/fs_test.sh, in an emulated PC)"
    shift
  done
  time_table
  echo "all passed in $(($(date +%s) - began)) s"
}

task=${1:-}
[ $# -gt 0 ] && shift
case $task in
  run)
    need $BUILD
    workflow program >&2
    exec "$root/build/program/stempix" "$@"
    ;;
  check)
    [ $# = 0 ] || { echo "usage: ./mk check" >&2; exit 2; }
    # Never installs, so needs no root: names what is missing and stops.
    find_missing $CHECK
    [ -z "$missing" ] || {
      echo "mk: missing:$missing - install them (apt-get install$missing)," \
        "or run ./mk test once, which does" >&2
      exit 1
    }
    use_ccache
    workflow check
    ;;
  test)
    [ $# = 0 ] || { echo "usage: ./mk test" >&2; exit 2; }
    need $TEST
    test_all
    ;;
  release)
    [ $# = 0 ] || { echo "usage: ./mk release" >&2; exit 2; }
    need $RELEASE
    "$root/pkg/release.sh"
    ;;
  bench)
    [ $# = 0 ] || { echo "usage: ./mk bench" >&2; exit 2; }
    need $BENCH
    workflow program
    "$root/bench/run" "$root/build/program/stempix"
    ;;
  model)
    [ $# -le 1 ] || { echo "usage: ./mk model [NAME]" >&2; exit 2; }
    need $MODEL
    exec "$root/model/check" "$@"
    ;;
  fuzz)
    [ $# -le 1 ] || { echo "usage: ./mk fuzz [SECONDS]" >&2; exit 2; }
    need $FUZZ
    "$root/tools/fuzz.sh" "$@"
    ;;
  *)
    sed -n 's/^#   \(\.\/mk .*\)/\1/p' "$0" >&2
    exit 2
    ;;
esac
