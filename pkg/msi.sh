#!/bin/sh
# Builds stempix's Windows installer from a 32-bit build:
#
#   pkg/msi.sh BUILD_DIR EXE LIESMICH OUT.msi [VERSION]
#
# BUILD_DIR holds msi.env (the version), stempix.wxs (the package's
# description, with CMake's texts) and stempix.ico; VERSION
# overrides the version, for the tests' older package. The package is
# reproducible: its product code comes from the version, its package code
# from the version and the program's bytes, and its dates, in the summary
# and in the cabinet, from SOURCE_DATE_EPOCH (else the last commit's time).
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
touch -d "@$epoch" "$tmp/stempix.exe" "$tmp/LIESMICH.txt" "$tmp/stempix.ico"

# A new version is a new product, which replaces the older one (the upgrade
# code stays in stempix.wxs); the same version and bytes are the same
# package.
codes=$(python3 - "$VERSION" "$tmp/stempix.exe" <<'PY'
import hashlib, sys, uuid
upgrade = uuid.UUID('14d8e32c-c08f-4812-b141-7f72c3ed2e76')
version, exe = sys.argv[1], sys.argv[2]
digest = hashlib.sha256(open(exe, 'rb').read()).hexdigest()
print(str(uuid.uuid5(upgrade, 'product ' + version)).upper(),
      str(uuid.uuid5(upgrade, 'package ' + version + ' ' + digest)).upper())
PY
)
product=${codes% *} package=${codes#* }

# wixl dates the summary by the clock: it runs at the release's time.
(cd "$tmp" && TZ=UTC faketime -f "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
  wixl -a x86 -D Version="$VERSION" -D ProductCode="$product" \
  -D PackageCode="$package" -D Icon=stempix.ico -D Exe=stempix.exe \
  -D Liesmich=LIESMICH.txt -o stempix.msi "$build/stempix.wxs")
# wixl takes neither the package code nor the language of the summary.
msibuild "$tmp/stempix.msi" -s "stempix $VERSION" "$COMPANY" "Intel;1031" \
  "{$package}"
# Nor has it an Environment element: the folder joins the user's PATH at the
# end, and leaves it again on removal, taking only its own entry.
msibuild "$tmp/stempix.msi" -q "CREATE TABLE \`Environment\` (
    \`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE,
    \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL
    PRIMARY KEY \`Environment\`)" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`,
    \`Component_\`) VALUES ('UserPath', '=-PATH', '[~];[INSTALLDIR]',
    'Program')" \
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
mv "$tmp/stempix.msi" "$out"
