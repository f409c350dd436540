// What the rename must know of the file system that a folder lies on.
#ifndef STEMPIX_FS_KIND_POSIX_H_
#define STEMPIX_FS_KIND_POSIX_H_

#include <sys/statfs.h>

#include <cstdint>

enum class FsKind {
  // A disk or the memory of this machine: what the kernel sees is what is
  // there, and it checks RENAME_NOREPLACE itself, under the folder's lock.
  kLocal,
  kNfs,  // answers from the client's caches; see the rename's Refresh
  kSmb,  // asked by name: the server answers each time
  // The SMB client without the server's inode numbers ("noserverino", or
  // switched off by the client itself for a server whose numbers it cannot
  // use): it makes a number up for each name it looks up, so two names of
  // one file have two numbers, and nothing tells which file a name leads to.
  kSmbWithoutServerInodes,
  // Anything else, and a folder whose file system cannot be learnt: a FUSE
  // file system (bindfs, sshfs, ...), 9p, Ceph and the like may sit on a
  // share and answer from its client's caches, under numbers of their own.
  // Which file a name leads to cannot be shown there.
  kCannotTell,
};

// The kind of file system that the folder held open as |folder| lies on,
// from one fstatfs of that handle and, for SMB, the mount's own options.
FsKind FsKindOf(int folder);

// What follows for the rename from the kind of file system: the rename
// reads these, never the kind itself, so that a new kind is taught here.
struct KindTraits {
  // The kernel itself refuses a rename onto a name that exists
  // (RENAME_NOREPLACE) against what is on the disk. The SMB client takes
  // the flag but checks it only against its own cache, NFS refuses it, and
  // what a stacked file system does with it depends on what lies below.
  bool checks_no_replace = false;
  // What the kernel answers of a name is what is on the disk, at once.
  bool sees_the_disk = false;
  // The server's own numbers tell which file a name leads to.
  bool tells_files_apart = false;
  // A file keeps its number for as long as it exists, also where nobody
  // holds it (not a Samba server on FAT, nor made-up numbers).
  bool numbers_last = false;
  // The client answers from what it knew of a name until it is made to ask
  // the server again (NFS's attribute and name caches).
  bool caches_names = false;
  // The client gives a removed name of a file that a program on this
  // machine holds open a name of its own (.nfs...) until it is closed.
  bool renames_open_files_aside = false;
  // A server whose own disk keeps no hard links answers a link with
  // "access denied" (Samba on FAT).
  bool refuses_links_with_access_denied = false;
};

KindTraits TraitsOf(FsKind kind);

// True when statfs's |fs| describes a file system of the kind that the
// kernel's |magic| number (<linux/magic.h>) names. Those numbers are 32 bits
// without sign; f_type is a signed 32-bit field on 32-bit hosts, where the
// numbers above INT_MAX (SMB's) arrive negative, and wider elsewhere.
inline bool IsFileSystem(const struct statfs& fs, std::uint32_t magic) {
  return static_cast<std::uint32_t>(fs.f_type) == magic;
}

#endif  // STEMPIX_FS_KIND_POSIX_H_
