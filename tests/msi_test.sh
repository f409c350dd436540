#!/usr/bin/env bash
# Tests stempix's Windows installer under Wine in a 64-bit prefix, as a user
# of 64-bit Windows without administrator rights would use it:
#
#   tests/msi_test.sh package MSI OTHER_MSI OLDER_MSI ICON EARLIER_MSI...
#   tests/msi_test.sh run MSI SHELL_VERB
#
# MSI is named stempix-VERSION-win32.msi after its release. "package"
# checks the package's tables, and that OTHER_MSI (the same version with
# another LIESMICH.txt) has codes of its own, installs OLDER_MSI (the
# release before) and MSI over it, checks what is installed
# (the program, LIESMICH, the two Send To shortcuts with their targets,
# arguments and ICON, the verbs for every file, the user's PATH, the
# uninstall entry), installs it again, and removes it, also after the user
# deleted part of it by hand: removal must take away exactly what the
# installation added. OLDER_MSI must not replace MSI, what the user made
# before (files, folders, shortcuts, verbs, a PATH entry) stays as it was,
# another folder than its own is refused, and its texts read the same under
# the ANSI code page 1251. Each EARLIER_MSI, a package from before release
# numbers (version 1.2.0.3), is replaced in place by MSI and does not
# replace it. It runs no 32-bit code, so any 64-bit Wine runs it. "run"
# installs MSI, runs the installed 32-bit stempix.exe through PATH from a
# new console, through each shortcut and through each verb (by SHELL_VERB,
# a 32-bit helper) on a real file, and removes it again: it needs a kernel
# that runs 32-bit code. The prefix is WINEPREFIX where that is a 64-bit
# one (the 32-bit suite's), else a new one of the test's own.
set -euo pipefail
mode=$1 msi=$2
version=${msi##*stempix-} version=${version%-win32.msi}
fail() { echo "msi_test: $*" >&2; exit 1; }
export WINEDEBUG=-all
# msiexec, reg and cmd are the 64-bit ones, as on 64-bit Windows; Debian has
# no wine64 command, only the loader.
wine64() { /usr/lib/wine/wine64 "$@"; }
# A failed test may leave stempix installed in the suite's prefix.
done=
end_of_test() {
  [ -n "$done" ] ||
    wine64 msiexec /x "$(winpath "$msi")" /qn > /dev/null 2>&1 || true
}
# shellcheck source=tests/wine_prefix.sh
. "$(dirname "$0")/wine_prefix.sh"
test_prefix
# Paths between Wine and Unix, in the shell: each Wine program started costs
# seconds in an emulated PC. Drive C: is the prefix's drive_c, Z: the root.
unixpath() {
  local path=${1//\\//}
  case $path in
    [Cc]:*) echo "$WINEPREFIX/drive_c${path:2}" ;;
    [Zz]:*) echo "${path:2}" ;;
    *) fail "no Unix path for $1" ;;
  esac
}
winpath() {
  local path
  path=$(realpath -m "$1")
  case $path in
    "$WINEPREFIX/drive_c"*) path="C:${path#"$WINEPREFIX/drive_c"}" ;;
    *) path="Z:$path" ;;
  esac
  echo "${path//\//\\}"
}

# What the user's profile and registry hold: the folders that the package
# writes to, and the user's own PATH, set to an entry of the user's own.
folders=$(wine64 cmd /c 'echo %LOCALAPPDATA%^|%APPDATA%' | tr -d '\r')
programs=$(unixpath "${folders%|*}\\Programs")
sendto=$(unixpath "${folders#*|}\\Microsoft\\Windows\\SendTo")
installed="$programs/stempix"
wine64 reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d 'C:\mine' /f \
  > /dev/null
# Send To holds entries of its own on Windows, which stay.
mkdir -p "$sendto"
printf 'mine' > "$sendto/Mine.txt"
user_path() {
  wine64 reg query 'HKCU\Environment' /v PATH 2> /dev/null | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
# The string values under a key, one per line: "subkey|name|data", the
# default value's name "@". From reg's export, in UTF-16: its listing is in
# the console's code page.
registry_values() {  # key
  rm -f "$tmp/values.reg"
  wine64 reg export "$1" "$(winpath "$tmp/values.reg")" /y > /dev/null 2>&1 ||
    return 0
  iconv -f UTF-16 -t UTF-8 "$tmp/values.reg" | tr -d '\r' |
    awk -v top="${1/#HKCU/HKEY_CURRENT_USER}" '
      /^\[/ { key = substr($0, length(top) + 3); sub(/\]$/, "", key) }
      /^(@|")/ { name = "@"; rest = $0
        if (rest ~ /^"/) { match(rest, /^"([^"\\]|\\.)*"/)
          name = substr(rest, 2, RLENGTH - 2); rest = substr(rest, RLENGTH + 1) }
        else rest = substr(rest, 2)
        if (rest !~ /^="/) next
        data = substr(rest, 3, length(rest) - 3)
        gsub(/\\\\/, "\001", data); gsub(/\\"/, "\"", data); gsub(/\001/, "\\", data)
        print key "|" name "|" data }'
}
# Its entries, one per line: Wine's msi leaves an empty one where it took
# one away, which Windows does not, and which means nothing.
path_entries() { user_path | tr ';' '\n' | grep . || true; }
# True once the user's PATH holds EXPECTED's entries, in that order and
# each without a backslash at its end; its last reading is in $path_read.
# Under load, Wine has answered a query right after msiexec returned with a
# reading that the same query gave correctly a moment later: a reading
# that does not match is taken again, for ten seconds at most.
path_read=
path_is() {  # expected, one entry per line
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    path_read=$(path_entries | sed 's/\\$//')
    [ "$path_read" = "$(sed 's/\\$//' <<< "$1")" ] && return 0
    sleep 1
  done
  return 1
}
# The uninstall entries named stempix, each as its values: Windows keeps a
# per-user package's under HKCU, Wine 8 under HKLM's 32-bit view.
uninstall_entries() {
  wine64 cmd /c 'reg query HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall /s & reg query HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall /s /reg:32 & reg query HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall /s /reg:64' 2> /dev/null |
    tr -d '\r' | awk '
      /^HKEY/ { if (name == "stempix") print values "|"; values = $0; name = "" }
      /^ +[A-Za-z]+ +REG_/ { values = values "|" $1 "=" substr($0, index($0, $3))
        if ($1 == "DisplayName") name = $3 }
      END { if (name == "stempix") print values "|" }'
}
# Everything that the user's profile holds, each file with a digest of its
# content, to compare before and after; but Windows Installer's own folder,
# which it keeps for every package. A file's line starts with its path too,
# to sort by it.
profile_listing() {
  { find "$WINEPREFIX/drive_c/users" -path '*/Temp' -prune -o \
    -path '*/AppData/Roaming/Microsoft/Installer' -prune -o -type d -print \
    -o -type f -exec md5sum {} + || true; } |
    sed 's/^[0-9a-f]*  \(.*\)$/\1 &/' | sort
}
# The user's classes, where the package adds its verbs for every file.
classes_listing() {
  wine64 reg query 'HKCU\Software\Classes' /s 2> /dev/null | tr -d '\r' || true
}
# What the user has before a case, for expect_removed.
note_before() {
  profile_before=$(profile_listing)
  path_before=$(path_entries)
  classes_before=$(classes_listing)
}
msiexec() {  # what, package
  local status=0
  wine64 msiexec "$1" "$(winpath "$2")" /qn > "$tmp/msiexec.out" 2>&1 ||
    status=$?
  # Under heavy load Wine has failed now and then to start msiexec at all:
  # its loader's fallback, start.exe, then says so and exits with 1, before
  # Windows Installer ran. That, and only that, is tried once more.
  if [ "$status" != 0 ] && grep -q 'ShellExecuteEx failed' "$tmp/msiexec.out"
  then
    cat "$tmp/msiexec.out" >&2
    echo "msi_test: Wine did not start msiexec $1; once more" >&2
    status=0
    wine64 msiexec "$1" "$(winpath "$2")" /qn > "$tmp/msiexec.out" 2>&1 ||
      status=$?
  fi
  cat "$tmp/msiexec.out"
  return "$status"
}

# A Send To shortcut's target, arguments and icon: "target|arguments|icon".
shortcut() {  # name -> "target|arguments|icon"
  /usr/bin/python3 - "$sendto/$1.lnk" << 'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags, = struct.unpack_from('<I', data, 20)
pos = 76
if flags & 0x1:  # an item ID list
    pos += 2 + struct.unpack_from('<H', data, pos)[0]
target = ''
if flags & 0x2:  # link info: the target's local path
    size, header, info_flags, _, base = struct.unpack_from('<5I', data, pos)
    if info_flags & 1:
        target = data[pos + base:data.index(b'\0', pos + base)].decode('cp1252')
    pos += size
strings = {}
for bit, name in ((0x4, 'name'), (0x8, 'relative'), (0x10, 'workdir'),
                  (0x20, 'arguments'), (0x40, 'icon')):
    if flags & bit:
        count, = struct.unpack_from('<H', data, pos)
        pos += 2
        width = 2 if flags & 0x80 else 1
        text = data[pos:pos + width * count]
        strings[name] = text.decode('utf-16-le' if width == 2 else 'cp1252')
        strings[name] = strings[name].rstrip('\0')
        pos += width * count
print(f"{target}|{strings.get('arguments', '')}|{strings.get('icon', '')}")
PY
}
# After a removal: no entry, no registry key, the user's PATH entries and
# profile as before.
expect_removed() {  # what was removed
  [ -z "$(uninstall_entries)" ] || fail "$1: an uninstall entry is left"
  [ "$(path_entries)" = "$path_before" ] ||
    fail "$1: PATH afterwards: $(user_path)"
  ! wine64 reg query 'HKCU\Software\stempix' > /dev/null 2>&1 ||
    fail "$1: HKCU\\Software\\stempix is left"
  profile_listing > "$tmp/profile_after"
  printf '%s\n' "$profile_before" | diff - "$tmp/profile_after" > "$tmp/diff" ||
    fail "$1: left, took or changed: $(cat "$tmp/diff")"
  [ "$(classes_listing)" = "$classes_before" ] ||
    fail "$1: the user's classes afterwards: $(classes_listing)"
}

if [ "$mode" = package ]; then
other=$3 older=$4 icon=$5
earlier_msis=("${@:6}")
# The package's own tables: for one user without elevation (no ALLUSERS;
# the summary's word count 10, compressed and no elevation), its version,
# icon, upgrade, PATH entry and shortcuts.
msiinfo suminfo "$msi" | grep -qx 'Source: 10 (a)' ||
  fail "the package may ask for elevation: $(msiinfo suminfo "$msi")"
properties=$(msiinfo export "$msi" Property | tr -d '\r')
grep -q '^ALLUSERS' <<< "$properties" && fail "the package sets ALLUSERS"
for row in "ProductVersion	$version" 'ARPPRODUCTICON	stempix.ico' \
  'Manufacturer	Die Autoren von stempix'; do
  grep -qxF "$row" <<< "$properties" || fail "no property row: $row"
done
# The programs' file version, by which Windows Installer replaces a file
# only with a newer one: stempix.exe and the verbs' launcher.
for program in stempix stempixw; do
  msiinfo export "$msi" File | tr -d '\r' |
    grep -q "^$program\\.exe	Program	$program\\.exe	[0-9]*	1\\.2\\.0\\.3	" ||
    fail "$program.exe without its version: $(msiinfo export "$msi" File)"
done
tables=$(for table in Environment Upgrade Shortcut Directory; do
  msiinfo export "$msi" "$table"; done | tr -d '\r')
for row in 'UserPath	=-PATH	[~];[INSTALLDIR]	PathEntry' \
  'INSTALLDIR	UserPrograms	stempix' 'UserPrograms	LocalAppDataFolder	Programs'; do
  grep -qxF "$row" <<< "$tables" || fail "no table row: $row"
done
grep -q '	513		WIX_UPGRADE_DETECTED$' <<< "$tables" ||
  fail "the upgrade does not take the same first three parts of a version"
[ "$(grep -c '^StampDate.*	SendToFolder	' <<< "$tables")" = 2 ] ||
  fail "not two shortcuts in Send To"
# The product and package codes come from the package's whole content: a
# package that differs from another in LIESMICH.txt alone is another
# product and another package to Windows.
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
[ -n "$(product_code "$msi")" ] &&
  [ "$(product_code "$msi")" != "$(product_code "$other")" ] ||
  fail "another LIESMICH.txt, the same product code $(product_code "$msi")"
[ -n "$(package_code "$msi")" ] &&
  [ "$(package_code "$msi")" != "$(package_code "$other")" ] ||
  fail "another LIESMICH.txt, the same package code $(package_code "$msi")"
# Its texts are read in its own code page, 1252, not in the system's ANSI
# one (a database's code page 0); the summary's are ASCII, as wixl writes
# them in UTF-8 under the summary's code page 1252.
msiinfo export "$msi" _ForceCodepage | tr -d '\r' |
  grep -qx '1252	_ForceCodepage' ||
  fail "the database's code page is not 1252: $(msiinfo export "$msi" _ForceCodepage)"
! msiinfo suminfo "$msi" | LC_ALL=C grep -q '[^[:print:][:space:]]' ||
  fail "the summary's texts are not ASCII: $(msiinfo suminfo "$msi")"

# A verb of the user's own for every file, which stays.
wine64 reg add 'HKCU\Software\Classes\*\shell\mine\command' /ve /d 'mine.exe "%1"' \
  /f > /dev/null
note_before
[ "$path_before" = 'C:\mine' ] || fail "cannot set the user's PATH: $path_before"
exe="$installed/stempix.exe"

# An older version first, then the one under test over it: one entry, the
# new version, the new files.
msiexec /i "$older" || fail "the older package did not install (exit $?)"
[ "$(uninstall_entries | wc -l)" = 1 ] || fail "no uninstall entry"
msiexec /i "$msi" || fail "the upgrade failed (exit $?)"
entries=$(uninstall_entries)
[ "$(printf '%s\n' "$entries" | grep -c .)" = 1 ] ||
  fail "after the upgrade: not one uninstall entry but: $entries"
# Installing the same package again ends cleanly and changes nothing.
msiexec /i "$msi" || fail "a second installation failed (exit $?)"
[ "$(uninstall_entries)" = "$entries" ] || fail "a second installation added an entry"

# The files, the same bytes as built.
[ -f "$exe" ] || fail "no $exe"
msiextract -C "$tmp/contents" "$msi" > /dev/null
for program in stempix stempixw; do
  cmp -s "$installed/$program.exe" "$(find "$tmp/contents" -name "$program.exe")" ||
    fail "the installed $program.exe is not the package's"
done
cmp -s "$installed/LIESMICH.txt" "$(find "$tmp/contents" -name LIESMICH.txt)" ||
  fail "LIESMICH.txt is not the new version's"

# The uninstall entry: name, version, publisher.
for value in "DisplayVersion=$version" 'Publisher=Die Autoren von stempix'; do
  case $entries in
    *"|$value|"*) ;;
    *) fail "uninstall entry without $value: $entries" ;;
  esac
done

# PATH: the user's own entry, then the program's folder, once.
path_is "C:\mine
$(winpath "$installed")" ||
  fail "PATH after installing: $(tr '\n' ';' <<< "$path_read")"

for name in 'Datum anhängen' 'Datum und Uhrzeit anhängen'; do
  [ -f "$sendto/$name.lnk" ] || fail "no Send To entry \"$name\""
done
IFS='|' read -r date_target date_args date_icon <<< "$(shortcut 'Datum anhängen')"
IFS='|' read -r time_target time_args time_icon <<< \
  "$(shortcut 'Datum und Uhrzeit anhängen')"
[ "$(unixpath "$date_target")" = "$exe" ] && [ -z "$date_args" ] ||
  fail "\"Datum anhängen\" starts $date_target $date_args"
[ "$(unixpath "$time_target")" = "$exe" ] && [ "$time_args" = /time ] ||
  fail "\"Datum und Uhrzeit anhängen\" starts $time_target $time_args"
for shown in "$date_icon" "$time_icon"; do
  cmp -s "$(unixpath "$shown")" "$icon" || fail "a shortcut's icon is $shown"
done

# A verb for every file, for each of a selection in Explorer: its text, one
# run per file, and the command with the file, as the Send To entries, but
# through the launcher, which opens no console window.
verbs=$(registry_values 'HKCU\Software\Classes\*\shell')
for verb in 'stempix.date|Datum anhängen|' \
  'stempix.datetime|Datum und Uhrzeit anhängen| /time'; do
  IFS='|' read -r key text option <<< "$verb"
  for value in "$key|@|$text" "$key|MultiSelectModel|Player" \
    "$key\\command|@|\"$(winpath "$installed")\\stempixw.exe\" \"%1\"$option"; do
    grep -qxF "$value" <<< "$verbs" || fail "no verb value $value in: $verbs"
  done
done

# Removal takes away what the installation added, and only that.
msiexec /x "$msi" || fail "removal failed (exit $?)"
expect_removed "removal"

# A removal after the user deleted part of it by hand ends cleanly too.
msiexec /i "$msi" || fail "the installation failed (exit $?)"
rm -f "$exe" "$sendto/Datum anhängen.lnk"
msiexec /x "$msi" || fail "removing a partly deleted installation failed (exit $?)"
expect_removed "removal of a partly deleted installation"

# Where the system's ANSI code page is not 1252, here Russian Windows' 1251,
# the verbs and the Send To entries have the same names as anywhere else.
# Wine takes the code page from the Unix locale, made here for the purpose.
localedef -i ru_RU -f UTF-8 "$tmp/ru_RU.UTF-8" > "$tmp/localedef.log" 2>&1 ||
  [ -f "$tmp/ru_RU.UTF-8/LC_CTYPE" ] ||
  fail "cannot make the locale ru_RU.UTF-8: $(cat "$tmp/localedef.log")"
in_1251() { env LOCPATH="$tmp" LC_ALL=ru_RU.UTF-8 /usr/lib/wine/wine64 "$@"; }
# (Each Wine process notes its locale's code page there as it starts.)
acp=$(in_1251 reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' \
  /v ACP | tr -d '\r')
[[ $acp =~ ACP\ +REG_SZ\ +1251 ]] || fail "Wine does not take code page 1251: $acp"
in_1251 msiexec /i "$(winpath "$msi")" /qn ||
  fail "the installation under code page 1251 failed (exit $?)"
verbs=$(registry_values 'HKCU\Software\Classes\*\shell')
for value in 'stempix.date|@|Datum anhängen' \
  'stempix.datetime|@|Datum und Uhrzeit anhängen'; do
  grep -qxF "$value" <<< "$verbs" ||
    fail "code page 1251: no verb value $value in: $verbs"
done
for name in 'Datum anhängen' 'Datum und Uhrzeit anhängen'; do
  [ -f "$sendto/$name.lnk" ] ||
    fail "code page 1251: no Send To entry \"$name\", but: $(ls "$sendto")"
done
in_1251 msiexec /x "$(winpath "$msi")" /qn ||
  fail "removal under code page 1251 failed (exit $?)"
expect_removed "removal under code page 1251"

# A later release replaces an earlier one in place, also a package from
# before release numbers, whose product code came from its version alone:
# the program (under the same file version), LIESMICH, the version value
# and one uninstall entry are the new release's, and what the user had
# before stays, here a PATH entry of the folder, which the package of the
# last such commit left alone.
sortable=$(awk -F. '{ printf "%05d.%05d.%05d", $1, $2, $3 }' <<< "$version")
contents() { find "$tmp/contents" -name "$1"; }
while IFS='|' read -r earlier path; do
  [ -n "$earlier" ] || continue
  name=$(basename "$earlier")
  wine64 reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d "$path" /f \
    > /dev/null
  note_before
  msiexec /i "$earlier" || fail "$name did not install (exit $?)"
  ! cmp -s "$exe" "$(contents stempix.exe)" ||
    fail "$name holds this release's program"
  msiexec /i "$msi" || fail "the upgrade over $name failed (exit $?)"
  entries=$(uninstall_entries)
  [ "$(grep -c . <<< "$entries")" = 1 ] &&
    [[ $entries == *"|DisplayVersion=$version|"* ]] ||
    fail "over $name: the uninstall entries are: $entries"
  cmp -s "$exe" "$(contents stempix.exe)" ||
    fail "over $name: the earlier program stays"
  cmp -s "$installed/LIESMICH.txt" "$(contents LIESMICH.txt)" ||
    fail "over $name: the earlier LIESMICH.txt stays"
  [ "$(registry_values 'HKCU\Software\stempix' | grep '^|Version|')" = \
    "|Version|$sortable" ] ||
    fail "over $name: $(registry_values 'HKCU\Software\stempix')"
  grep -qF 'stempix.datetime\command|@|' <<< \
    "$(registry_values 'HKCU\Software\Classes\*\shell')" ||
    fail "over $name: no verbs"
  for link in 'Datum anhängen' 'Datum und Uhrzeit anhängen'; do
    [ -f "$sendto/$link.lnk" ] || fail "over $name: no Send To entry \"$link\""
  done
  [ "$(path_entries | sed 's/\\$//' | sort)" = \
    "$(printf '%s\n' 'C:\mine' "$(winpath "$installed")" | sort)" ] ||
    fail "over $name: PATH: $(user_path)"
  msiexec /x "$msi" || fail "removal after the upgrade over $name failed (exit $?)"
  expect_removed "removal after the upgrade over $name"
done <<UPGRADES
${earlier_msis[0]:-}|C:\mine
${earlier_msis[1]:-}|C:\mine
${earlier_msis[1]:-}|C:\mine;$(winpath "$installed")
UPGRADES
wine64 reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d 'C:\mine' /f \
  > /dev/null

# An earlier package does not replace this one: the release before, and
# those from before release numbers, whose version 1.2.0.3 Windows
# Installer takes as 1.2.0. It refuses with a message, and this release
# stays as it was.
# 1603, of which Unix keeps the low byte: the installation failed, here at
# a launch condition (whose message Wine shows in a dialog, not in the log).
failed=$((1603 % 256))
note_before
msiexec /i "$msi" || fail "the installation failed (exit $?)"
entries=$(uninstall_entries)
installed_before=$(profile_listing)
for earlier in "$older" "${earlier_msis[@]}"; do
  status=0
  msiexec /i "$earlier" || status=$?
  [ "$status" = "$failed" ] ||
    fail "$(basename "$earlier") did not stop (exit $status): $(uninstall_entries)"
  [ "$(uninstall_entries)" = "$entries" ] &&
    [ "$(profile_listing)" = "$installed_before" ] ||
    fail "$(basename "$earlier") changed this release: $(uninstall_entries)"
done
msiexec /x "$msi" || fail "removal failed (exit $?)"
expect_removed "removal after refused earlier versions"

# What the user made before is the user's: the installation leaves it as it
# was, beside what it adds, and its removal takes only what it added. Each
# case: the user's thing (a folder ending in /, a file, or a registry key
# under HKCU, and its content), the user's PATH, a file or registry key that
# the installation still adds, and whether it adds its PATH entry.
folder=$(winpath "$installed")
classes='HKCU\Software\Classes\*\shell'
default_value() { registry_values "$1" | sed -n 's/^|@|//p'; }
while IFS='|' read -r case thing content path adds path_added; do
  note="the user's $case"
  case $thing in
    HKCU*) wine64 reg add "$thing" /ve /d "$content" /f > /dev/null ;;
    */) mkdir -p "$thing" ;;
    ?*) mkdir -p "$(dirname "$thing")"; printf '%s' "$content" > "$thing" ;;
  esac
  wine64 reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ \
    /d "$path" /f > /dev/null
  path_is "$(tr ';' '\n' <<< "$path" | grep .)" ||
    fail "$note: cannot set the user's PATH: $path_read"
  note_before
  wine64 msiexec /i "$(winpath "$msi")" /qn /l*v "$(winpath "$tmp/log")" ||
    fail "$note: the installation failed (exit $?)"
  case $thing in
    HKCU*) [ "$(default_value "$thing")" = "$content" ] ||
      fail "$note: the installation replaced $thing: $(default_value "$thing")" ;;
    *) [ -z "$content" ] || [ "$(cat "$thing")" = "$content" ] ||
      fail "$note: the installation replaced $thing" ;;
  esac
  case $adds in
    HKCU*) [ -n "$(default_value "$adds")" ] ;;
    *) [ -f "$adds" ] ;;
  esac || fail "$note: the installation did not add $adds"
  # The installation's log says what stays the user's, and only then.
  keeps=no says=no
  if [ -n "$thing" ] || [ "$path_added" = no ]; then keeps=yes; fi
  if grep -aq 'bleibt, wie e[rs] ist' "$tmp/log"; then says=yes; fi
  [ "$says" = "$keeps" ] ||
    fail "$note: the log says of what stays the user's: $(grep -a bleibt "$tmp/log")"
  expected=$path_before
  [ "$path_added" = no ] || expected+=$'\n'$folder
  path_is "$expected" ||
    fail "$note: PATH after installing: $(tr '\n' ';' <<< "$path_read")"
  msiexec /x "$msi" || fail "$note: removal failed (exit $?)"
  expect_removed "$note: removal"
  case $thing in
    HKCU*) wine64 reg delete "${thing%\\command}" /f > /dev/null ;;
    ?*) rm -r "$thing" ;;
  esac
  rm -rf "$programs"
done <<EOF
empty Programs folder|$programs/||C:\\mine|$exe|yes
Send To entry|$sendto/Datum anhängen.lnk|mine|C:\\mine|$sendto/Datum und Uhrzeit anhängen.lnk|yes
Send To entry with the time|$sendto/Datum und Uhrzeit anhängen.lnk|mine|C:\\mine|$sendto/Datum anhängen.lnk|yes
notes|$installed/LIESMICH.txt|notes|C:\\mine|$exe|yes
verb|$classes\\stempix.date\\command|"C:\\zip\\stempix.exe" "%1"|C:\\mine|$classes\\stempix.datetime\\command|yes
verb with the time|$classes\\stempix.datetime\\command|"C:\\zip\\stempix.exe" "%1" /time|C:\\mine|$classes\\stempix.date\\command|yes
PATH entry|||C:\\mine;$folder\\|$exe|no
PATH entry, the first|||$folder\\;C:\\mine|$exe|no
PATH entry without the closing backslash|||C:\\mine;$folder|$exe|no
PATH entry in other letters|||C:\\mine;${folder^^}|$exe|no
PATH entry by variable, the first|||%LOCALAPPDATA%\\Programs\\stempix;C:\\mine|$exe|no
PATH entry of another folder|||C:\\mine;${folder}2|$exe|yes
PATH entry of a folder within|||C:\\mine;$folder\\old|$exe|yes
EOF
wine64 reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d 'C:\mine' /f \
  > /dev/null

# A program of the user's own where the installation puts its own (from the
# zip), or the launcher's name: the installation refuses with a message and
# changes nothing.
for program in stempix stempixw; do
  mkdir -p "$installed"
  printf 'MZ mine' > "$installed/$program.exe"
  printf 'notes' > "$installed/LIESMICH.txt"
  note_before
  status=0
  msiexec /i "$msi" || status=$?
  [ "$status" = "$failed" ] ||
    fail "the user's own $program.exe did not stop the installation (exit $status)"
  expect_removed "a refused installation, the user's $program.exe"
  rm -r "$installed"
done

# Another folder on msiexec's command line, where the user keeps a
# stempix.exe and LIESMICH.txt of the user's own: the installation and the
# removal refuse it, saying why in the log, and change nothing. The
# package's own folder, given so, is no other one.
tools=$WINEPREFIX/drive_c/tools/stempix
mkdir -p "$tools"
printf 'MZ mine' > "$tools/stempix.exe"
printf 'notes' > "$tools/LIESMICH.txt"
tools_listing() { (cd "$tools" && md5sum ./*); }
tools_before=$(tools_listing)
in_folder() {  # what, folder
  wine64 msiexec "$1" "$(winpath "$msi")" /qn "INSTALLDIR=$2" \
    /l*v "$(winpath "$tmp/log")"
}
refused_in_tools() {  # what
  status=0
  in_folder "$1" 'C:\tools\stempix\' || status=$?
  [ "$status" = "$failed" ] ||
    fail "msiexec $1 INSTALLDIR=C:\\tools\\stempix\\ did not stop (exit $status)"
  grep -aqF 'INSTALLDIR=C:\tools\stempix\: stempix wird nur in ' "$tmp/log" ||
    fail "msiexec $1 in another folder says: $(grep -a OTHER_FOLDER "$tmp/log")"
  [ "$(tools_listing)" = "$tools_before" ] ||
    fail "msiexec $1 in another folder changed it: $(tools_listing)"
}
note_before
refused_in_tools /i
expect_removed "a refused installation in another folder"
in_folder /i "$folder" ||
  fail "the installation in its own folder, given, failed (exit $?)"
[ -f "$exe" ] || fail "the installation in its own folder, given, added no $exe"
refused_in_tools /x
[ -f "$exe" ] && [ -n "$(uninstall_entries)" ] ||
  fail "a refused removal in another folder removed the installation"
msiexec /x "$msi" || fail "removal failed (exit $?)"
expect_removed "removal after a refused one in another folder"
rm -r "$WINEPREFIX/drive_c/tools"

done=yes
echo "msi_test: the package installs, upgrades and removes cleanly"
exit 0
fi

[ "$mode" = run ] || fail "usage: tests/msi_test.sh package|run MSI ..."
shell_verb=$3
note_before
[ "$path_before" = 'C:\mine' ] || fail "cannot set the user's PATH: $path_before"
exe="$installed/stempix.exe"

msiexec /i "$msi" || fail "the installation failed (exit $?)"
# A new console finds the program through PATH.
mkdir "$tmp/files"
printf 'a' > "$tmp/files/a.txt"
(cd "$tmp/files" && wine64 cmd /c stempix a.txt > "$tmp/out" 2>&1) &&
  [ ! -e "$tmp/files/a.txt" ] ||
  fail "stempix through PATH: $(cat "$tmp/out")"
# As Explorer's Send To starts each shortcut: its target and arguments, and
# the file.
IFS='|' read -r date_target date_args _ <<< "$(shortcut 'Datum anhängen')"
IFS='|' read -r time_target time_args _ <<< \
  "$(shortcut 'Datum und Uhrzeit anhängen')"
printf 'b' > "$tmp/files/b.txt"
printf 'c' > "$tmp/files/c.txt"
/usr/lib/wine/wine "$(unixpath "$date_target")" ${date_args:+"$date_args"} \
  "$(winpath "$tmp/files/b.txt")" > "$tmp/out" 2>&1 ||
  fail "\"Datum anhängen\": $(cat "$tmp/out")"
/usr/lib/wine/wine "$(unixpath "$time_target")" ${time_args:+"$time_args"} \
  "$(winpath "$tmp/files/c.txt")" > "$tmp/out" 2>&1 ||
  fail "\"Datum und Uhrzeit anhängen\": $(cat "$tmp/out")"
# As Explorer starts a verb of every file, once for each selected file.
printf 'd' > "$tmp/files/d e.txt"
printf 'f' > "$tmp/files/f.txt"
for verb in 'stempix.date|d e.txt' 'stempix.datetime|f.txt'; do
  /usr/lib/wine/wine "$shell_verb" "${verb%|*}" \
    "$(winpath "$tmp/files/${verb#*|}")" > "$tmp/out" 2>&1 ||
    fail "the verb ${verb%|*}: $(cat "$tmp/out")"
done
ls "$tmp/files" > "$tmp/renamed"
grep -Eq '^a-[0-9]{8}\.txt$' "$tmp/renamed" &&
  grep -Eq '^b-[0-9]{8}\.txt$' "$tmp/renamed" &&
  grep -Eq '^c-[0-9]{8}-[0-9]{6}\.txt$' "$tmp/renamed" &&
  grep -Eq '^d e-[0-9]{8}\.txt$' "$tmp/renamed" &&
  grep -Eq '^f-[0-9]{8}-[0-9]{6}\.txt$' "$tmp/renamed" &&
  [ "$(wc -l < "$tmp/renamed")" = 5 ] ||
  fail "after the runs the folder holds: $(cat "$tmp/renamed")"
msiexec /x "$msi" || fail "removal failed (exit $?)"
expect_removed "removal"
done=yes
echo "msi_test: the installed program runs through PATH, Send To and its verbs"
