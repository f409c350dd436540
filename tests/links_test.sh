#!/usr/bin/env bash
# A name that is a symbolic link names the link: stempix renames the link
# itself, as Windows opens it, or nothing, but never the entry it leads to,
# which may lie in another folder. Wine opens a link's target whatever a
# program asks, and its CreateSymbolicLinkW makes no link, so the links are
# made here, on the host, in a folder that Wine reaches as drive Z:.
#
#   tests/links_test.sh WINE_LOADER STEMPIX_EXE
set -euo pipefail
wine=$1 exe=$2
fail() { echo "links_test: $*" >&2; exit 1; }
# shellcheck source=tests/wine_prefix.sh
. "$(dirname "$0")/wine_prefix.sh"
test_prefix

work=$tmp/work
mkdir -p "$work/docs" "$work/other"
cd "$work"
echo target > target.txt
echo report > other/report.txt
ln -s target.txt lnk.txt
ln -s ../other/report.txt docs/link.txt
ln -s ../other/report.txt docs/report.txt
ln -s other lnkdir
# Wine gives a folder "dir " the name "dir"; a link "same " to "same" must
# not pass for such a folder.
mkdir same
ln -s same 'same '
# Every entry, a link with where it leads, a file with its content.
tree() {
  find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
    if [ -L "$entry" ]; then echo "$entry -> $(readlink "$entry")"
    elif [ -f "$entry" ]; then echo "$entry: $(cat "$entry")"
    else echo "$entry/"; fi
  done
}
before=$(tree)

for name in 'lnk.txt' 'docs\link.txt' 'docs\report.txt' 'lnkdir' "same \\"; do
  status=0
  WINEDEBUG=-all "$wine" "$exe" "$name" > "$tmp/out" 2>&1 || status=$?
  after=$(tree)
  # The link itself renamed would do; its target renamed would not.
  if [ "$status" = 0 ]; then
    if [ "$(cat target.txt other/report.txt 2>/dev/null)" != \
      "$(printf 'target\nreport')" ] || [ ! -d same ]; then
      fail "stempix $name renamed what the link leads to: $after"
    fi
    fail "stempix $name renamed the link itself, which Wine cannot: $after"
  fi
  [ "$status" = 2 ] || fail "stempix $name ended with $status: $(cat "$tmp/out")"
  grep -q 'unter diesem Namen oeffnet das System einen anderen Eintrag' \
    "$tmp/out" || fail "stempix $name refused without saying why: $(cat "$tmp/out")"
  [ "$after" = "$before" ] || fail "stempix $name changed the tree: $after"
done

# A link on the way to the name is part of the path: the entry named is in
# the folder that it leads to.
WINEDEBUG=-all "$wine" "$exe" 'lnkdir\report.txt' > "$tmp/out" 2>&1 ||
  fail "stempix lnkdir\\report.txt failed: $(cat "$tmp/out")"
if [ -e other/report.txt ] || ! ls other/report-*.txt > /dev/null 2>&1; then
  fail "the file named through a linked folder was not renamed: $(tree)"
fi
echo "links_test: a name that is a link renamed nothing it leads to"
