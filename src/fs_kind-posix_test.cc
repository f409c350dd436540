#include "fs_kind-posix.h"

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <cstdint>
#include <ios>

namespace {

TEST(IsFileSystemTest, KernelNumbersAboveIntMaxMatchOnEveryHost) {
  struct Case {
    std::uint32_t kernel_gave;
    std::uint32_t asked;
    bool same;
  };
  const Case cases[] = {
      {NFS_SUPER_MAGIC, NFS_SUPER_MAGIC, true},
      {CIFS_SUPER_MAGIC, CIFS_SUPER_MAGIC, true},  // above INT_MAX
      {SMB2_SUPER_MAGIC, SMB2_SUPER_MAGIC, true},  // above INT_MAX
      {SMB2_SUPER_MAGIC, CIFS_SUPER_MAGIC, false},
      {EXT4_SUPER_MAGIC, CIFS_SUPER_MAGIC, false},
      {CIFS_SUPER_MAGIC, NFS_SUPER_MAGIC, false},
  };
  for (const Case& c : cases) {
    // The kernel hands over the number's 32 bits, in a field as wide as
    // this host's f_type: negative where that is a signed 32-bit one.
    struct statfs fs = {};
    fs.f_type = static_cast<decltype(fs.f_type)>(c.kernel_gave);
    EXPECT_EQ(IsFileSystem(fs, c.asked), c.same)
        << std::hex << c.kernel_gave << " as " << c.asked;
  }
}

TEST(TraitsOfTest, OnlyTheSafeWayWhereAKindCannotBeShown) {
  // Each kind's answers as the rename's design needs them: only a local
  // file system gets the one call, only a kind whose numbers tell files
  // apart the way with hard links, and "cannot tell" promises nothing.
  const struct {
    FsKind kind;
    bool checks_no_replace, sees_the_disk, tells_files_apart, numbers_last,
        caches_names, renames_open_files_aside, access_denied_for_links;
  } cases[] = {
      {FsKind::kLocal, true, true, true, true, false, false, false},
      {FsKind::kNfs, false, false, true, true, true, true, false},
      {FsKind::kSmb, false, false, true, false, false, false, true},
      {FsKind::kSmbWithoutServerInodes, false, false, false, false, false,
       false, true},
      {FsKind::kCannotTell, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const KindTraits is = TraitsOf(c.kind);
    EXPECT_EQ(is.checks_no_replace, c.checks_no_replace);
    EXPECT_EQ(is.sees_the_disk, c.sees_the_disk);
    EXPECT_EQ(is.tells_files_apart, c.tells_files_apart);
    EXPECT_EQ(is.numbers_last, c.numbers_last);
    EXPECT_EQ(is.caches_names, c.caches_names);
    EXPECT_EQ(is.renames_open_files_aside, c.renames_open_files_aside);
    EXPECT_EQ(is.refuses_links_with_access_denied, c.access_denied_for_links);
  }
}

}  // namespace
