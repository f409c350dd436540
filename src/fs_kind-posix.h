// What the rename must know of the file system that a folder lies on.
#ifndef STEMPIX_FS_KIND_POSIX_H_
#define STEMPIX_FS_KIND_POSIX_H_

#include <sys/statfs.h>

#include <cstdint>

enum class FolderKind {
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
FolderKind KindOf(int folder);

// True where the kernel itself refuses a rename onto a name that exists
// (RENAME_NOREPLACE) against the truth: a local file system. The SMB client
// takes the flag but checks it only against its own cache, NFS refuses it,
// and what a stacked file system does with it depends on what lies below.
bool ChecksNoReplaceItself(FolderKind kind);

// True where the server's own numbers tell which file a name leads to.
bool TellsFilesApart(FolderKind kind);

bool IsSmb(FolderKind kind);

// True when statfs's |fs| describes a file system of the kind that the
// kernel's |magic| number (<linux/magic.h>) names. Those numbers are 32 bits
// without sign; f_type is a signed 32-bit field on 32-bit hosts, where the
// numbers above INT_MAX (SMB's) arrive negative, and wider elsewhere.
inline bool IsFileSystem(const struct statfs& fs, std::uint32_t magic) {
  return static_cast<std::uint32_t>(fs.f_type) == magic;
}

#endif  // STEMPIX_FS_KIND_POSIX_H_
