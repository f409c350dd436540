#!/bin/sh
# Builds stempix's Windows installer from a 32-bit build:
#
#   pkg/msi.sh BUILD_DIR EXE LIESMICH OUT.msi [VERSION]
#
# BUILD_DIR holds msi.env (the release's version), stempix.wxs (the
# package's description, with CMake's texts), stempix.ico and stempixw.exe
# (the context menu's launcher); VERSION
# overrides the version, for the tests' older package. The package is
# reproducible: its product and package codes come from its whole content,
# and its dates, in the summary and in the cabinet, from SOURCE_DATE_EPOCH
# (else the last commit's time).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) exe=$2 liesmich=$3 out=$4
# shellcheck source=pkg/msi.env.in
. "$build/msi.env"
VERSION=${5:-$VERSION}
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The cabinet keeps each file's time of change.
cp "$exe" "$tmp/stempix.exe"
cp "$liesmich" "$tmp/LIESMICH.txt"
cp "$build/stempix.ico" "$tmp/stempix.ico"
cp "$build/stempixw.exe" "$tmp/stempixw.exe"
touch -d "@$epoch" "$tmp/stempix.exe" "$tmp/LIESMICH.txt" "$tmp/stempix.ico" \
  "$tmp/stempixw.exe"

# The version is the package's ProductVersion, of which Windows Installer
# compares three parts, each within its limits.
echo "$VERSION" | grep -Eqx '[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,5}' &&
  echo "$VERSION" | awk -F. '{ exit !($1 <= 255 && $2 <= 255 && $3 <= 65535) }' || {
  echo "msi.sh: $VERSION is no version that Windows Installer compares" >&2
  exit 1
}
# The version as a string that sorts as the version does: the installed one
# is kept in the registry, to refuse an older package (see stempix.wxs).
sortable=$(echo "$VERSION" | awk -F. '{ printf "%05d.%05d.%05d", $1, $2, $3 }')
# The program's own file version, from its version resource, for the File
# table: with it, Windows Installer compares versions before replacing.
file_version=$(/usr/bin/python3 - "$tmp/stempix.exe" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.index(struct.pack('<I', 0xFEEF04BD))
ms, ls = struct.unpack_from('<II', data, at + 8)
print(f'{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}')
PY
)

# The product and package codes come last, from all the rest: until then
# the package carries none.
unset_code=00000000-0000-0000-0000-000000000000
# wixl dates the summary by the clock: it runs at the release's time.
(cd "$tmp" && TZ=UTC faketime -f "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
  wixl -a x86 -D Version="$VERSION" -D SortableVersion="$sortable" \
  -D ProductCode="$unset_code" \
  -D PackageCode="$unset_code" -D Icon=stempix.ico -D Exe=stempix.exe \
  -D Launcher=stempixw.exe \
  -D Liesmich=LIESMICH.txt -o stempix.msi "$build/stempix.wxs")
# Nor does it keep the database's code page (it writes 0, which Windows
# Installer reads as the system's ANSI code page), though it writes the texts
# in the one stempix.wxs names: "Datum anhängen" would read "Datum anhдngen"
# where that is 1251, and the Send To entries would be named so.
printf '\r\n\r\n1252\t_ForceCodepage\r\n' > "$tmp/_ForceCodepage.idt"
msibuild "$tmp/stempix.msi" -i "$tmp/_ForceCodepage.idt"
# wixl takes neither the package code nor the language of the summary.
msibuild "$tmp/stempix.msi" -s "stempix $VERSION" "$COMPANY" "Intel;1031" \
  "{$unset_code}"
# Nor has it an Environment element: the folder joins the user's PATH at the
# end, and leaves it again on removal, taking only its own entry.
msibuild "$tmp/stempix.msi" -q "CREATE TABLE \`Environment\` (
    \`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE,
    \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL
    PRIMARY KEY \`Environment\`)" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`,
    \`Component_\`) VALUES ('UserPath', '=-PATH', '[~];[INSTALLDIR]',
    'PathEntry')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`)
    VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`)
    VALUES ('WriteEnvironmentStrings', 5200)"
# Nor does it know AllowSameVersionUpgrades: Windows Installer compares only
# the first three parts of a version, and stempix counts in the fourth, so
# the upgrade takes an older package of the same three parts too (its
# upper bound becomes inclusive, msidbUpgradeAttributesVersionMaxInclusive).
msiinfo export "$tmp/stempix.msi" Upgrade |
  awk -F'\t' 'BEGIN { OFS = "\t" } { sub(/\r$/, "") }
    $7 == "WIX_UPGRADE_DETECTED" { $5 = $5 + 512 } { print $0 "\r" }' \
  > "$tmp/Upgrade.idt"
msibuild "$tmp/stempix.msi" -i "$tmp/Upgrade.idt"
msibuild "$tmp/stempix.msi" -q "UPDATE \`File\` SET \`Version\` = '$file_version'
  WHERE \`File\` = 'stempix.exe' OR \`File\` = 'stempixw.exe'"

# What the user had before stays the user's. wixl has no file or folder
# search, so the searches for what may be the user's are added here: each
# sets its property to the path found.
msibuild "$tmp/stempix.msi" -q "CREATE TABLE \`DrLocator\` (
    \`Signature_\` CHAR(72) NOT NULL, \`Parent\` CHAR(72), \`Path\` CHAR(255),
    \`Depth\` SHORT PRIMARY KEY \`Signature_\`, \`Parent\`, \`Path\`)"
search() {  # property, folder, file in it (none: the folder itself)
  msibuild "$tmp/stempix.msi" -q "INSERT INTO \`AppSearch\` (\`Property\`,
    \`Signature_\`) VALUES ('$1', '$1')" \
    -q "INSERT INTO \`DrLocator\` (\`Signature_\`, \`Path\`, \`Depth\`)
    VALUES ('$1', '$2', 0)"
  [ -z "${3:-}" ] || msibuild "$tmp/stempix.msi" -q "INSERT INTO
    \`Signature\` (\`Signature\`, \`FileName\`) VALUES ('$1', '$3')"
}
folder='[LocalAppDataFolder]Programs\stempix'
search FOUND_PROGRAMS '[LocalAppDataFolder]Programs'
search FOUND_FOLDER "$folder"
search FOUND_EXE "$folder" stempix.exe
search FOUND_LAUNCHER "$folder" stempixw.exe
search FOUND_LIESMICH "$folder" LIESMICH.txt
search FOUND_SENDTO_DATE '[SendToFolder]' 'DATUMA~1.LNK|Datum anhängen.lnk'
search FOUND_SENDTO_TIME '[SendToFolder]' \
  'DATUMU~1.LNK|Datum und Uhrzeit anhängen.lnk'
# A verb of the same name, by its text or its command (each its key's
# default value, which wixl's RegistrySearch cannot read).
search_verb() {  # property, verb
  for signature in "$1" "$1_COMMAND"; do
    key="Software\\Classes\\*\\shell\\$2"
    [ "$signature" = "$1" ] || key="$key\\command"
    msibuild "$tmp/stempix.msi" -q "INSERT INTO \`AppSearch\` (\`Property\`,
      \`Signature_\`) VALUES ('$1', '$signature')" \
      -q "INSERT INTO \`RegLocator\` (\`Signature_\`, \`Root\`, \`Key\`,
      \`Type\`) VALUES ('$signature', 1, '$key', 2)"
  done
}
search_verb FOUND_VERB_DATE stempix.date
search_verb FOUND_VERB_TIME stempix.datetime

# What is the user's: found, and not under its value of ours (OURS_*, see
# stempix.wxs). Each sets a property that says so in the installation's log,
# right after the searches and before the launch conditions, in both
# sequences; the part of the package that would take it is then left out.
step=50
set_property() {  # name, property, value[, condition]
  step=$((step + 1))
  # (libmsi takes no NULL: a step without a condition leaves its column out)
  columns='' condition=''
  [ -z "${4:-}" ] || columns=", \`Condition\`" condition=", '$4'"
  msibuild "$tmp/stempix.msi" -q "INSERT INTO \`CustomAction\` (\`Action\`,
    \`Type\`, \`Source\`, \`Target\`) VALUES ('$1', 51, '$2', '$3')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`$columns)
    VALUES ('$1', $step$condition)" \
    -q "INSERT INTO \`InstallUISequence\` (\`Action\`, \`Sequence\`$columns)
    VALUES ('$1', $step$condition)"
}
# An installation by a package from before these values (stempix.exe's
# value, but no version) made all that it found: they are ours too.
set_property EarlierPackage EARLIER_PACKAGE 1 'OURS_EXE AND NOT INSTALLED_VERSION'
keep() {  # what (FOUND_what, OURS_what), component, log text
  set_property "Keep$1" "KEEP_$1" "[FOUND_$1] $3" \
    "FOUND_$1 AND NOT OURS_$1 AND NOT EARLIER_PACKAGE"
  [ -z "$2" ] || msibuild "$tmp/stempix.msi" -q "UPDATE \`Component\`
    SET \`Condition\` = 'NOT KEEP_$1' WHERE \`Component\` = '$2'"
}
kept='war schon da und bleibt, wie es ist'
keep PROGRAMS UserProgramsFolder "$kept."
keep FOLDER InstallFolder "$kept."
keep LIESMICH Liesmich "$kept; stempix legt kein eigenes an."
keep SENDTO_DATE SendToDate "$kept; stempix legt keine eigene an."
keep SENDTO_TIME SendToTime "$kept; stempix legt keine eigene an."
# A verb of the user's own under one of stempix's names (made by hand for
# the zip's program, say). A package from before the verbs' values made its
# verbs all the same.
set_property EarlierVerbs EARLIER_VERBS 1 'OURS_EXE AND NOT OURS_VERB_VALUES'
keep_verb() {  # what, component, verb
  set_property "Keep$1" "KEEP_$1" "Der Befehl $3 im Kontextmenü jeder Datei \
(HKCU\\Software\\Classes\\*\\shell\\$3) war schon da und bleibt, wie er ist; \
stempix legt keinen eigenen an." "FOUND_$1 AND NOT OURS_$1 AND NOT EARLIER_VERBS"
  msibuild "$tmp/stempix.msi" -q "UPDATE \`Component\`
    SET \`Condition\` = 'NOT KEEP_$1' WHERE \`Component\` = '$2'"
}
keep_verb VERB_DATE VerbDate stempix.date
keep_verb VERB_TIME VerbTime stempix.datetime
# stempix goes into its own folder alone (see stempix.wxs); as Windows
# Installer passes the folder that it resolved on to the installation
# proper, that folder itself is no other one, with or without the closing
# backslash. In other letters it is: the PATH entry would be written in
# them, and removal, which knows the folder's own, would leave it.
set_property OwnFolder OWN_FOLDER "$folder\\"
set_property OwnFolderBare OWN_FOLDER_BARE "$folder"
set_property OtherFolder OTHER_FOLDER "INSTALLDIR=[INSTALLDIR]: stempix \
wird nur in [OWN_FOLDER] installiert und nur von dort entfernt, in keinem \
anderen Ordner; es hat nichts geändert. Einen Ordner eigener Wahl erlaubt \
das zip." \
  'INSTALLDIR AND INSTALLDIR <> OWN_FOLDER AND INSTALLDIR <> OWN_FOLDER_BARE'
# A stempix.exe of the user's own (from the zip) stops the installation
# (a launch condition in stempix.wxs).
keep EXE '' 'ist nicht von dieser Installation.'
# So does a stempixw.exe there that no installation of ours made: no
# package before the context menu's launcher made one.
set_property KeepLAUNCHER KEEP_LAUNCHER \
  '[FOUND_LAUNCHER] ist nicht von dieser Installation.' \
  'FOUND_LAUNCHER AND NOT OURS_LAUNCHER'
# The user's PATH names the folder already: as the installation writes it,
# with or without a closing backslash, by the variable, in any letters.
# Windows Installer compares strings, not entries: each entry is matched
# with the semicolons around it, and the first also after the "#%" that
# marks the value as one with variables. A condition holds at most 255
# characters, so several steps set the same property.
set_property PathList PATH_LIST ';[USERS_PATH];' USERS_PATH
n=0
for entry in "$folder" "$folder\\" '%LOCALAPPDATA%\Programs\stempix' \
  "%LOCALAPPDATA%\\Programs\\stempix\\"; do
  n=$((n + 1))
  set_property "PathEntry$n" "PATH_ENTRY$n" ";$entry;"
  set_property "PathFirst$n" "PATH_FIRST$n" ";#%$entry;"
  set_property "KeepPath$n" KEEP_PATH \
    "$folder ist schon im PATH des Benutzers; er bleibt, wie er ist." \
    "NOT OURS_PATH AND NOT EARLIER_PACKAGE AND (PATH_LIST ~>< PATH_ENTRY$n OR PATH_LIST ~<< PATH_FIRST$n)"
done
msibuild "$tmp/stempix.msi" -q "UPDATE \`Component\`
  SET \`Condition\` = 'NOT KEEP_PATH' WHERE \`Component\` = 'PathEntry'"

# Every release is a new product, which replaces the earlier one in place
# (the upgrade code stays in stempix.wxs), and every package that differs
# in any byte, its files or its tables, is a new package to Windows: both
# codes are name-based UUIDs of the package's digest, so that the same
# content always gets the same codes.
codes=$(/usr/bin/python3 - "$tmp/stempix.msi" <<'PY'
import hashlib, sys, uuid
upgrade = uuid.UUID('14d8e32c-c08f-4812-b141-7f72c3ed2e76')
digest = hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest()
print(str(uuid.uuid5(upgrade, 'product ' + digest)).upper(),
      str(uuid.uuid5(upgrade, 'package ' + digest)).upper())
PY
)
product=${codes% *} package=${codes#* }
msibuild "$tmp/stempix.msi" -q "UPDATE \`Property\` SET \`Value\` = '{$product}'
  WHERE \`Property\` = 'ProductCode'"
msibuild "$tmp/stempix.msi" -s "stempix $VERSION" "$COMPANY" "Intel;1031" \
  "{$package}"
mv "$tmp/stempix.msi" "$out"
