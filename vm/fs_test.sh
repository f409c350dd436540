#!/bin/sh
# Runs stempix on real kernel file systems, local and shared, in the
# emulated PC (this host's kernel mounts none of them): see vm/fs_test.py.
#
#   vm/fs_test.sh STEMPIX [ROUNDS] [local|nfs|smb|all] [PHASE...]
#   vm/fs_test.sh STEMPIX bench
#
# ROUNDS is the number of races per share with a second client (30
# unless given); local, nfs or smb runs only that group of file systems,
# all (or none) every group;
# PHASEs run only the phases whose "file system:phase" holds one of them
# (as "NFSv3:staged" or "soft");
# 'bench' times a rename on the shares against mv -n instead. The whole
# run is one boot, bounded to 30 minutes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || {
  echo "usage: vm/fs_test.sh STEMPIX [ROUNDS] [local|nfs|smb|all] [PHASE...] | STEMPIX bench" >&2
  exit 2
}
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
# The program and this folder are shared with the guest at their own paths.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$here/fs_test.py" "$here/../model/steps.h" "$work/"
# The kernel's modules that the group mounts with: loading each costs the
# emulated PC's boot a while, so a group loads only its own.
local_modules="xfs btrfs blake2b_generic xxhash_generic exfat"
nfs_modules="nfs nfsv3 nfsv4 nfsd fuse dm-mod dm-delay"
smb_modules="fuse cifs cmac sha512_generic ecb gcm ccm ctr ghash_generic seqiv"
# The servers and the clients' mount helpers run only in the guest: Debian's
# packages, unpacked into the emulated PC's cache and not installed here
# (vm/run -p), so that the host serves nothing.
nfs_packages="nfs-kernel-server rpcbind dmsetup"
smb_packages="samba cifs-utils"
case " $* " in
  *" local "*) modules=$local_modules packages='' ;;
  *" nfs "*) modules="$nfs_modules sch_netem" packages=$nfs_packages ;;
  *" smb "*) modules="$smb_modules sch_netem" packages=$smb_packages ;;
  *) modules="$local_modules $nfs_modules $smb_modules sch_netem"
    packages="$nfs_packages $smb_packages" ;;
esac
# Not exec'd: the trap removes the job's folder when the guest is done.
"$here/run" -n -t 1800 -C "$work" -p "$packages" \
  -m "loop crc32c_generic ext4 vfat nls_utf8 nls_cp437 $modules" \
  python3 "$work/fs_test.py" "$work/$(basename "$program")" "$@"
