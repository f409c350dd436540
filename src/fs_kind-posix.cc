// The kind of file system a folder lies on, decided once from its handle.

#include "fs_kind-posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The local file systems, on a disk or in memory, whose names the kernel
// checks against what is there. Any other stays "cannot tell". The manual
// page (doc/stempix.1.in, "Lokale Dateisysteme") names the same list for
// users, and only it: a file system added here is added there.
constexpr std::uint32_t kLocalFileSystems[] = {
    EXT4_SUPER_MAGIC,  // ext2, ext3 and ext4 alike
    XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC,
    F2FS_SUPER_MAGIC,
    // An overlay checks its merged folder; its upper layer cannot be a
    // share (the kernel refuses one whose names need revalidating), and its
    // lower layers must not change while it is mounted.
    OVERLAYFS_SUPER_MAGIC,
    MSDOS_SUPER_MAGIC,  // vfat and msdos
    EXFAT_SUPER_MAGIC, NILFS_SUPER_MAGIC, REISERFS_SUPER_MAGIC, UDF_SUPER_MAGIC,
    0x7366746e,  // ntfs3
    0x3153464a,  // jfs
    0x482b,      // hfsplus
    0x2fc12fc1,  // zfs
    0xca451a4e,  // bcachefs
};

// True when the SMB mount that |fd| lies on uses the server's inode
// numbers, as the mount's own options in /proc/self/mountinfo say; false
// when that cannot be read.
bool UsesServerInodes(int fd) {
  struct statx x;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &x) != 0 ||
      (x.stx_mask & STATX_MNT_ID) == 0)
    return false;
  FILE* const table = fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return false;
  const std::string id = std::to_string(x.stx_mnt_id) + " ";
  char* line = nullptr;
  std::size_t size = 0;
  bool server_inodes = false;
  while (getline(&line, &size, table) > 0) {
    std::string_view text = line;
    if (!text.starts_with(id)) continue;
    // The file system's own options come last, separated by commas.
    while (text.ends_with('\n')) text.remove_suffix(1);
    text.remove_prefix(text.rfind(' ') + 1);
    while (!text.empty() && !server_inodes) {
      const std::size_t comma = text.find(',');
      server_inodes = text.substr(0, comma) == "serverino";
      text.remove_prefix(comma == text.npos ? text.size() : comma + 1);
    }
    break;
  }
  free(line);
  fclose(table);
  return server_inodes;
}

}  // namespace

FsKind FsKindOf(int folder) {
  struct statfs fs;
  if (fstatfs(folder, &fs) != 0) return FsKind::kCannotTell;
  if (IsFileSystem(fs, NFS_SUPER_MAGIC)) return FsKind::kNfs;
  if (IsFileSystem(fs, CIFS_SUPER_MAGIC) || IsFileSystem(fs, SMB2_SUPER_MAGIC))
    return UsesServerInodes(folder) ? FsKind::kSmb
                                    : FsKind::kSmbWithoutServerInodes;
  return std::ranges::any_of(
             kLocalFileSystems,
             [&fs](std::uint32_t magic) { return IsFileSystem(fs, magic); })
             ? FsKind::kLocal
             : FsKind::kCannotTell;
}

KindTraits TraitsOf(FsKind kind) {
  switch (kind) {
    case FsKind::kLocal:
      return {.checks_no_replace = true,
              .sees_the_disk = true,
              .tells_files_apart = true,
              .numbers_last = true};
    case FsKind::kNfs:
      return {.tells_files_apart = true,
              .numbers_last = true,
              .caches_names = true,
              .renames_open_files_aside = true};
    case FsKind::kSmb:
      return {.tells_files_apart = true,
              .refuses_links_with_access_denied = true};
    case FsKind::kSmbWithoutServerInodes:
      return {.refuses_links_with_access_denied = true};
    case FsKind::kCannotTell:
      return {};
  }
  return {};
}
