#!/usr/bin/env bash
# Tests the release's packages as a user of Debian 12 gets them, with apt in
# a minimal Debian 12 (debootstrap's minbase, made once from the host's own
# Debian mirror and kept in ~/.cache/stempix-chroot), entered by chroot,
# which needs root:
#
#   tests/apt_test.sh PACKAGES_DIR
#
# PACKAGES_DIR is a release's build/packages. From files: apt installs a
# package from before release numbers (1.2.0.3), then upgrades it with the
# release's, and names and refuses the way back. From a repository that
# pkg/apt_repo.sh makes and signs with a key of the test's own, in a folder
# named by a file: sources line with signed-by, as README says: apt
# installs the release before, then gets this release with apt-get upgrade
# once it is published into the same folder; and it takes no later one
# signed by another key, or changed after it was signed. The earlier and
# later releases are this release's amd64 package under other versions,
# its program with a line appended, so that each one's bytes are its own.
set -euo pipefail
[ "$(id -u)" = 0 ] || exec sudo -n -- "$0" "$@"
pkg=$(cd "$(dirname "$0")/../pkg" && pwd)
packages=$(cd "$1" && pwd)
fail() { echo "apt_test: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'for home in "$tmp"/signer "$tmp"/stranger; do
    [ ! -d "$home" ] || gpgconf --homedir "$home" --kill gpg-agent || true
  done
  rm -rf "$tmp"' EXIT

# The minimal Debian 12, as a tarball: unpacked afresh for every run.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/stempix-chroot
base=$cache/bookworm-minbase.tar
if [ ! -s "$base" ]; then
  mirror=$(apt-get indextargets --format '$(REPO_URI)' \
    'Identifier: Packages' 'Origin: Debian' 'Codename: bookworm' \
    'Component: main' | head -n 1)
  [ -n "$mirror" ] || fail "the host's apt knows no Debian 12 mirror"
  mkdir -p "$cache"
  made=$(mktemp -d "$cache/making.XXXXXX")
  debootstrap --variant=minbase bookworm "$made/root" "$mirror" \
    > "$made/log" 2>&1 || { cat "$made/log" >&2; fail "debootstrap failed"; }
  rm -rf "$made/root/var/cache/apt/archives/"*.deb "$made/root/var/lib/apt/lists/"*_*
  tar -C "$made/root" --numeric-owner -cf "$made/base.tar" .
  mv "$made/base.tar" "$base"
  rm -rf "$made"
fi
root=$tmp/root
mkdir "$root"
tar -C "$root" --numeric-owner -xf "$base"
# No network: apt sees only the repository under test.
rm -f "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.d/"*
in_chroot() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
installed() {
  in_chroot dpkg-query -W -f='${db:Status-Abbrev}${Version}' stempix 2>/dev/null ||
    true
}

# The packages: this release's, and others under other versions.
later=$(echo "$packages"/stempix_*_amd64.deb)
[ -f "$later" ] || fail "no amd64 package in $packages"
version=$(dpkg-deb -f "$later" Version)
release=${version##*.} series=${version%.*}
repack() {  # version -> path of the package
  local unpacked=$tmp/repack-$1
  dpkg-deb -R "$later" "$unpacked"
  sed -i "s/^Version: .*/Version: $1/" "$unpacked/DEBIAN/control"
  echo "release $1" >> "$unpacked/usr/bin/stempix"
  dpkg-deb --root-owner-group -b "$unpacked" "$tmp/stempix_$1_amd64.deb" > /dev/null
  echo "$tmp/stempix_$1_amd64.deb"
}
first=$(repack 1.2.0.3)
before=$(repack "$series.$((release - 1))")
next=$(repack "$series.$((release + 1))")
mkdir "$root/srv/files"
cp "$first" "$later" "$root/srv/files/"
program_of() {  # package -> its program's digest
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - ./usr/bin/stempix | sha256sum
}
expect_installed() {  # package, what happened
  local want
  want=$(dpkg-deb -f "$1" Version)
  [ "$(installed)" = "ii $want" ] || fail "$2: installed: '$(installed)', not $want"
  [ "$(sha256sum < "$root/usr/bin/stempix")" = "$(program_of "$1")" ] ||
    fail "$2: /usr/bin/stempix is not version $want's"
}

# From files: a later release's package upgrades an earlier one, also one
# from before release numbers; apt names the way back as a downgrade and,
# without --allow-downgrades, refuses it.
in_chroot apt-get install -y "/srv/files/$(basename "$first")" > "$tmp/out" 2>&1 ||
  { cat "$tmp/out" >&2; fail "apt-get install of 1.2.0.3 failed"; }
expect_installed "$first" "apt-get install of 1.2.0.3"
in_chroot apt-get install -y "/srv/files/$(basename "$later")" > "$tmp/out" 2>&1 ||
  { cat "$tmp/out" >&2; fail "apt-get install of $version over 1.2.0.3 failed"; }
grep -q "^Unpacking stempix ($version) over (1.2.0.3)" "$tmp/out" ||
  fail "apt-get install of $version over 1.2.0.3 said: $(cat "$tmp/out")"
expect_installed "$later" "$version over 1.2.0.3"
status=0
in_chroot apt-get install -y "/srv/files/$(basename "$first")" > "$tmp/out" 2>&1 ||
  status=$?
[ "$status" != 0 ] && grep -q 'DOWNGRADED' "$tmp/out" ||
  fail "1.2.0.3 over $version: exit $status, apt said: $(cat "$tmp/out")"
expect_installed "$later" "a refused 1.2.0.3 over $version"
in_chroot apt-get purge -y stempix > "$tmp/out" 2>&1 ||
  { cat "$tmp/out" >&2; fail "apt-get purge failed"; }
[ -z "$(installed)" ] || fail "still installed after the purge: $(installed)"

# From a repository: the user's key, and the sources line that README gives,
# with the folder's file: address. publish replaces the folder's content.
keys() {  # name: a GnuPG home with one key of its own
  mkdir -m 700 "$tmp/$1"
  gpg --homedir "$tmp/$1" --batch --quiet --passphrase '' \
    --quick-gen-key "stempix $1 <$1@example.org>" ed25519 sign never 2> /dev/null
}
keys signer
keys stranger
publish() {  # key, package...
  local key=$1
  shift
  rm -rf "$root/srv/stempix"
  export SOURCE_DATE_EPOCH STEMPIX_SIGN_GNUPGHOME=$tmp/$key
  SOURCE_DATE_EPOCH=$(date +%s)
  "$pkg/apt_repo.sh" "$root/srv/stempix" "$@"
  "$pkg/apt_repo.sh" --sign "$root/srv/stempix"
}
publish signer "$before"
mkdir -p "$root/etc/apt/keyrings"
cp "$root/srv/stempix/stempix.asc" "$root/etc/apt/keyrings/stempix.asc"
echo 'deb [signed-by=/etc/apt/keyrings/stempix.asc] file:/srv/stempix/ ./' \
  > "$root/etc/apt/sources.list.d/stempix.list"
update() { in_chroot apt-get update > "$tmp/out" 2>&1; }
update || { cat "$tmp/out" >&2; fail "apt-get update failed"; }
in_chroot apt-get install -y stempix > "$tmp/out" 2>&1 ||
  { cat "$tmp/out" >&2; fail "apt-get install stempix failed"; }
expect_installed "$before" "apt-get install stempix from the repository"
# The installed program runs.
in_chroot sh -c 'cd /tmp && echo x > notes.txt && stempix notes.txt /time &&
  ls notes-*-*.txt' > "$tmp/out" 2>&1 ||
  fail "the installed program: $(cat "$tmp/out")"

# This release, all its architectures, published into the same folder.
publish signer "$packages"/*.deb
update || { cat "$tmp/out" >&2; fail "apt-get update failed"; }
in_chroot apt-get upgrade -y > "$tmp/out" 2>&1 ||
  { cat "$tmp/out" >&2; fail "apt-get upgrade failed"; }
expect_installed "$later" "apt-get upgrade to $version"

# A later release that is not the signer's, or was changed after signing:
# apt-get update names why and keeps the index it had, so nothing is
# offered (it exits 0 where it had an index before, 100 where not).
while IFS='|' read -r case key change reason; do
  publish "$key" "$next"
  (cd "$root/srv/stempix" && eval "$change")
  update || true
  grep -q "$reason" "$tmp/out" ||
    fail "$case: apt-get update said: $(cat "$tmp/out")"
  in_chroot apt-get -s upgrade > "$tmp/out" 2>&1
  ! grep -q '^Inst stempix' "$tmp/out" ||
    fail "$case: apt would upgrade: $(cat "$tmp/out")"
  in_chroot apt-cache policy stempix > "$tmp/out"
  grep -qx "  Candidate: $version" "$tmp/out" ||
    fail "$case: apt's candidate: $(cat "$tmp/out")"
  expect_installed "$later" "$case"
done <<'EOF'
signed by another key|stranger|:|NO_PUBKEY
the signed Release changed|signer|sed -i 's/^Label: stempix$/Label: stempix2/' InRelease|BADSIG
the index changed|signer|sed -i 's/^Version: .*/&1/' Packages && gzip -9nkf Packages|Hash Sum mismatch\|File has unexpected size
EOF
echo "apt_test: apt installs and upgrades stempix from files and from a" \
  "signed repository, and refuses a downgrade, another key and changes"
