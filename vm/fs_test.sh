#!/bin/sh
# Runs stempix on real kernel file systems, local and shared, in the
# emulated PC (this host's kernel mounts none of them): see vm/fs_test.py.
#
#   vm/fs_test.sh STEMPIX [ROUNDS] [local|nfs|smb]
#   vm/fs_test.sh STEMPIX bench
#
# ROUNDS is the number of races per share with a second client (30
# unless given); local, nfs or smb runs only that group of file systems;
# 'bench' times a rename on the shares against mv -n instead. The whole
# run is one boot, bounded to 30 minutes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || {
  echo "usage: vm/fs_test.sh STEMPIX [ROUNDS] [local|nfs|smb] | STEMPIX bench" >&2
  exit 2
}
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
# The program and this folder are shared with the guest at their own paths.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$here/fs_test.py" "$work/"
exec "$here/run" -n -t 1800 -C "$work" \
  -m "loop crc32c_generic ext4 xfs btrfs blake2b_generic xxhash_generic
      vfat exfat nls_utf8 nls_cp437 nfs nfsv3 nfsv4 nfsd cifs cmac
      sha512_generic ecb gcm ccm ctr ghash_generic seqiv sch_netem" \
  python3 "$work/fs_test.py" "$work/$(basename "$program")" "$@"
