# shellcheck shell=sh
# OpenPGP signatures by the release's key, read by pkg/release.sh and
# pkg/apt_repo.sh: STEMPIX_SIGN_GNUPGHOME is a GnuPG home holding one
# secret key. A signature carries the time it was made: it is the
# release's (SOURCE_DATE_EPOCH), or the key's creation where that is
# later, as no signature may be older than its key. So the same files
# signed by the same key give the same bytes (RSA and EdDSA signatures hold
# no random part).

# Prints the signing time; fails unless the home holds exactly one key.
signing_time() {
  keys=$(gpg --homedir "$STEMPIX_SIGN_GNUPGHOME" --batch --with-colons \
    --list-secret-keys 2>/dev/null | awk -F: '$1 == "sec" { print $6 }')
  [ "$(echo "$keys" | grep -c .)" = 1 ] || {
    echo "sign: $STEMPIX_SIGN_GNUPGHOME holds not one secret key but" \
      "$(echo "$keys" | grep -c .)" >&2
    return 1
  }
  if [ "$keys" -gt "$SOURCE_DATE_EPOCH" ]; then echo "$keys"; else
    echo "$SOURCE_DATE_EPOCH"; fi
}

# gpg_sign --clearsign|--detach-sign [--armor] IN OUT
gpg_sign() {
  time=$(signing_time) || return 1
  mode=$1
  shift
  armor=
  [ "$1" != --armor ] || { armor=--armor; shift; }
  # (gpg warns of the set time: its words are shown only where it fails)
  said=$(gpg --homedir "$STEMPIX_SIGN_GNUPGHOME" --batch --yes --quiet \
    --faked-system-time "$time!" --digest-algo SHA512 $armor \
    --output "$2" "$mode" "$1" 2>&1) || {
    echo "$said" >&2
    return 1
  }
}

# gpg_public_key OUT: the key's public half, armored.
gpg_public_key() {
  gpg --homedir "$STEMPIX_SIGN_GNUPGHOME" --batch --armor --export \
    --export-options export-minimal > "$1"
}
