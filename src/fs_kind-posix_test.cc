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

}  // namespace
