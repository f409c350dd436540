#!/usr/bin/env bash
# The context menu's launcher, stempixw.exe, beside the built stempix.exe:
# a run that succeeds renames the file and shows nothing, and no console is
# made for it; a run that fails shows stempix's message, once, in a message
# box, and ends with its exit status. Wine shows what a program asks of the
# system in its debugging output: the processes it starts (+process, where
# a console would be conhost.exe) and its calls of MessageBoxW (+relay,
# limited to that call), which show the text even where no window can
# be drawn.
#
#   tests/launcher_test.sh WINE_LOADER STEMPIXW_EXE
set -euo pipefail
wine=$1 launcher=$2
fail() { echo "launcher_test: $*" >&2; exit 1; }
# shellcheck source=tests/wine_prefix.sh
. "$(dirname "$0")/wine_prefix.sh"
test_prefix
WINEDEBUG=-all "$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
  /d user32.MessageBoxW /f > /dev/null 2>&1 ||
  fail "cannot limit Wine's call trace to MessageBoxW"

mkdir "$tmp/work"
cd "$tmp/work"
run() {  # arguments...; the exit status in $status, the trace in trace
  status=0
  WINEDEBUG=+process,+relay "$wine" "$launcher" "$@" > "$tmp/out" \
    2> "$tmp/trace" < /dev/null || status=$?
  trace=$(grep -a -e 'CreateProcessInternalW app' -e 'Call user32.MessageBoxW(' "$tmp/trace" || true)
}
# The launcher's own start, and the session's where it begins one, come
# before stempix.exe's; what comes after is the run's.
after_start() {
  sed -n '/CreateProcessInternalW app L".*\\\\stempix\.exe"/,$p' <<< "$trace"
}

printf 'x' > 'a b.txt'
run 'a b.txt' /time
[ "$status" = 0 ] || fail "a good run ended with $status: $trace"
[[ $(ls) =~ ^a\ b-[0-9]{8}-[0-9]{6}\.txt$ ]] || fail "a good run left: $(ls)"
started=$(after_start)
grep -q 'stempix\.exe\\" \\"a b\.txt\\" /time"' <<< "$started" ||
  fail "stempix.exe did not start with the arguments as written: $trace"
[ "$(grep -c 'CreateProcessInternalW' <<< "$started")" = 1 ] ||
  fail "a good run started more than stempix.exe (a console?): $started"
! grep -q 'MessageBoxW' <<< "$trace" || fail "a good run showed: $trace"

before=$(ls)
run 'gibt es nicht.txt'
[ "$status" = 2 ] || fail "a failed run ended with $status: $trace"
[ "$(ls)" = "$before" ] || fail "a failed run changed the folder: $(ls)"
started=$(after_start)
[ "$(grep -c 'CreateProcessInternalW' <<< "$started")" = 1 ] ||
  fail "a failed run started more than stempix.exe (a console?): $started"
shown=$(grep 'Call user32.MessageBoxW(' <<< "$trace" || true)
[ "$(grep -c . <<< "$shown")" = 1 ] &&
  grep -q 'L"stempix: \\"gibt es nicht\.txt\\" kann nicht in \\"gibt es nicht-[0-9]*\.txt\\" umbenannt werden: [^"]*",[0-9a-f]* L"stempix"' <<< "$shown" ||
  fail "a failed run did not show stempix's message once: $trace"
echo "launcher_test: stempixw.exe runs stempix.exe without a console and" \
  "shows a failure's message"
