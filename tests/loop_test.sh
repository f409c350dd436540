#!/usr/bin/env bash
# Runs LIESMICH's batch file that stamps every file of a folder, as written
# there, with cmd under Wine in a 64-bit prefix and the built stempix.exe on
# PATH: every visible file is renamed once, by its own name, whatever its
# characters, and nothing else is: not a hidden file or a folder whose name
# a code page would make of a visible one ("ａ.txt" and a hidden "a.txt",
# "Łodz" and a folder "Lodz"), not the hidden and system files that hold
# the folder's icon and name, not the batch file itself, and no file twice
# though the names change while the folder is read.
#
#   tests/loop_test.sh STEMPIX_EXE LIESMICH
set -euo pipefail
exe=$1 liesmich=$2
fail() { echo "loop_test: $*" >&2; exit 1; }
export WINEDEBUG=-all
# shellcheck source=tests/wine_prefix.sh
. "$(dirname "$0")/wine_prefix.sh"
# Wine keeps a file's hidden and system attributes in an extended attribute
# (user.DOSATTRIB), which tmpfs refuses before Linux 6.6, and the emulated
# PC's /tmp is one: the folder lies in the build tree, where ctest runs.
test_prefix "$PWD/loop.XXXXXX"

# The indented lines after "Jede Datei eines Ordners stempeln". awk reads
# to the end: ending early would fail tr's next write (SIGPIPE), and with
# pipefail the whole test, whenever tr had more to write.
batch=$(tr -d '\r' < "$liesmich" | awk '/^Jede Datei eines Ordners/ { on = 1 }
  on && !done && /^  / { print substr($0, 3); seen = 1; next }
  seen { done = 1 }')
grep -q 'stempix' <<< "$batch" || fail "no batch file in $liesmich: $batch"

mkdir -p "$tmp/bin" "$tmp/folder/Lodz" "$tmp/folder/sub"
cp "$exe" "$tmp/bin/stempix.exe"
cd "$tmp/folder"
# Each file holds its own name, so that a renamed one tells what it was.
visible=('ａ.txt' 'Łodz' ';erst.txt' '📅 Termine.txt' 'b c.txt' 'README'
  'a=b,c&(1)^.txt' 'nur lesen.txt')
hidden=('a.txt' 'desktop.ini' 'Thumbs.db' 'system.txt')
for name in "${visible[@]}" "${hidden[@]}" 'Lodz/in' 'sub/in'; do
  printf '%s' "$name" > "$name"
done
printf '%s\r\n' "$batch" > stempeln.cmd
# Typed from a file: Wine's cmd reads only the first line from a pipe, and
# its attrib takes one attribute a run.
printf '%s\r\n' 'attrib +h a.txt' 'attrib +h desktop.ini' \
  'attrib +s desktop.ini' 'attrib +h Thumbs.db' 'attrib +s Thumbs.db' \
  'attrib +s system.txt' 'attrib +r "nur lesen.txt"' \
  'dir /b /ah > ..\hidden.txt' 'dir /b /as >> ..\hidden.txt' \
  "set \"PATH=Z:${tmp//\//\\}\\bin;%PATH%\"" 'call stempeln.cmd' 'exit' \
  > "$tmp/typed.txt"
before=$(date +%Y%m%d)
/usr/lib/wine/wine64 cmd < "$tmp/typed.txt" > "$tmp/out" 2>&1 ||
  fail "cmd failed: $(cat "$tmp/out")"
after=$(date +%Y%m%d)
[ "$(tr -d '\r' < "$tmp/hidden.txt" | sort -u)" = \
  "$(printf '%s\n' Thumbs.db a.txt desktop.ini system.txt | sort)" ] ||
  fail "cannot hide files: $(cat "$tmp/hidden.txt")"

# Every entry with its content (but the batch file's), the date of the run
# written DATE.
tree=$(find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
  entry=${entry#./}
  if [ -d "$entry" ]; then echo "$entry/"
  elif [ "$entry" = stempeln.cmd ]; then echo "$entry"
  else echo "$entry: $(cat "$entry")"; fi
done | sed "s/-$before/-DATE/; s/-$after/-DATE/")
expected=$(
  for name in "${visible[@]}"; do
    case $name in
      *.*) echo "${name%.*}-DATE.${name##*.}: $name" ;;
      *) echo "$name-DATE: $name" ;;
    esac
  done
  for name in "${hidden[@]}" 'Lodz/in' 'sub/in'; do echo "$name: $name"; done
  printf '%s\n' Lodz/ sub/ stempeln.cmd
)
[ "$tree" = "$(LC_ALL=C sort <<< "$expected")" ] ||
  fail "LIESMICH's batch file left:"$'\n'"$tree"$'\n'"cmd said: $(tr -d '\r' < "$tmp/out")"
echo "loop_test: LIESMICH's batch file stamped each visible file once, by its own name"
