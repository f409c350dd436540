/*
 * Runs the renames on real files in a temporary folder and converts fixed moments to local time.
 * Most rename tests go through a table of two functions, so that the fallback is exercised even
 * where the file system checks the flag itself. Both passes share one folder, so each must clear
 * what would disturb the next. The time tests set the zone first, as LocalTimeAt converts in
 * whatever zone is current.
 */
#include "os-posix.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "no_replace-posix.h"
#include "os.h"
#include "scoped_tz.h"
#include "stamp.h"

namespace fs = std::filesystem;

namespace {

class PosixRenameTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X's, so it needs a string it may change,
    // and |dir_| is set only afterwards.
    std::string pattern = (fs::temp_directory_path() / "stempix-os-XXXXXX");
    // A fatal failure here makes gtest skip the test body, which would otherwise work in the
    // current folder, as |dir_| is still empty.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Counts direct entries only, names that begin with a dot included, so a private name left
  // behind shows up.
  std::size_t Count() const {
    return std::distance(fs::directory_iterator(dir_), {});
  }

  fs::path dir_;
};

// Both the atomic rename and the fallback behave alike.
using RenameFunction = RenameResult (*)(const std::string&, const std::string&);
// Whether the flag or the fallback does the work here depends on the file system of the temporary
// folder.
RenameResult Native(const std::string& from, const std::string& to) {
  return RenameNoReplace(from, to);
}
// Only the last element of |to| is passed on, so both names must be in the same folder.
RenameResult Fallback(const std::string& from, const std::string& to) {
  const auto [folder, entry] = SplitPath(from);
  return RenameWithoutReplaceFlag(folder, entry, SplitPath(to).second);
}
constexpr RenameFunction kRenames[] = {Native, Fallback};

TEST_F(PosixRenameTest, RenamesFileAndKeepsItsContent) {
  for (const RenameFunction rename : kRenames) {
    Write("a", "content");
    EXPECT_EQ(rename(Path("a"), Path("b")).status.error, OsError::kNone);
    EXPECT_FALSE(fs::exists(Path("a")));
    EXPECT_EQ(Read("b"), "content");
    // Otherwise the second pass would find the name taken and get kExists.
    fs::remove(Path("b"));
  }
}

TEST_F(PosixRenameTest, NeverReplacesATakenName) {
  for (const RenameFunction rename : kRenames) {
    Write("a", "new");
    Write("b", "old");
    fs::create_directories(Path("d/sub"));
    // Left empty on purpose: a plain rename() replaces an empty directory without an error.
    fs::create_directories(Path("e"));
    EXPECT_EQ(rename(Path("a"), Path("b")).status.error, OsError::kExists);
    EXPECT_EQ(rename(Path("d"), Path("e")).status.error, OsError::kExists);
    EXPECT_EQ(Read("a"), "new");
    EXPECT_EQ(Read("b"), "old");
    EXPECT_TRUE(fs::exists(Path("d/sub")));
    EXPECT_TRUE(fs::is_empty(Path("e")));
    fs::remove_all(Path("d"));
    fs::remove_all(Path("e"));
  }
}

TEST_F(PosixRenameTest, RenamesDirectoriesAndDanglingLinks) {
  for (const RenameFunction rename : kRenames) {
    fs::create_directories(Path("d/sub"));
    // The target does not exist, so a rename that followed the link would not find the file.
    fs::create_symlink("nowhere", Path("link"));
    EXPECT_EQ(rename(Path("d"), Path("e")).status.error, OsError::kNone);
    EXPECT_EQ(rename(Path("link"), Path("link2")).status.error, OsError::kNone);
    EXPECT_TRUE(fs::exists(Path("e/sub")));
    EXPECT_EQ(fs::read_symlink(Path("link2")), "nowhere");
    // Just "e" and "link2": no old name, placeholder or hidden name remains.
    EXPECT_EQ(Count(), 2u);
    fs::remove_all(Path("e"));
    fs::remove(Path("link2"));
  }
}

TEST_F(PosixRenameTest, ReportsMissingSource) {
  for (const RenameFunction rename : kRenames) {
    EXPECT_EQ(rename(Path("missing"), Path("b")).status.error,
              OsError::kNotFound);
    // A failed rename must not leave the new name reserved either.
    EXPECT_EQ(Count(), 0u);
  }
}

TEST_F(PosixRenameTest, AMissingFolderIsNotFound) {
  // The slash stays, as the folder argument has to end in one.
  EXPECT_EQ(RenameWithoutReplaceFlag(Path("none/"), "a", "b").status.error,
            OsError::kNotFound);
  EXPECT_EQ(RenameNoReplace(Path("none/a"), Path("none/b")).status.error,
            OsError::kNotFound);
}

// A plain rename() between two names of one file reports success and does nothing, so this case
// needs an answer of its own.
TEST_F(PosixRenameTest, ASecondNameOfTheSameFileIsToldApart) {
  Write("a", "x");
  fs::create_hard_link(Path("a"), Path("b"));
  EXPECT_EQ(RenameNoReplace(Path("a"), Path("b")).status.error,
            OsError::kSameFile);
  Write("c", "y");
  EXPECT_EQ(RenameNoReplace(Path("c"), Path("b")).status.error,
            OsError::kExists);
  // All three names survive both refusals.
  EXPECT_EQ(Count(), 3u);
}

TEST(LocalTimeTest, ConvertsInTheTimeZoneAndRefusesWhatDoesNotFit) {
  // A POSIX rule counts west of Greenwich as positive, so -14 is 14 hours ahead of UTC.
  const ScopedTz zone("XST-14");
  // 2026-12-31 23:59:59.999 UTC is already the next afternoon at UTC+14.
  const std::optional<LocalTime> late = LocalTimeAt({1798761599, 999999999});
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->year, 2027);
  EXPECT_EQ(late->month, 1);
  EXPECT_EQ(late->day, 1);
  EXPECT_EQ(late->hour, 13);
  EXPECT_EQ(late->minute, 59);
  EXPECT_EQ(late->second, 59);
  // The nanoseconds are cut, not rounded: 999999999 / 1000000 is 999, which never carries into the
  // next second.
  EXPECT_EQ(late->millisecond, 999);
  // Past the years that localtime_r or the stamp's fields can hold.
  EXPECT_FALSE(LocalTimeAt({INT64_MAX, 0}).has_value());
  // About 70145 years after 1970, so near the year 72115: localtime_r can give it, but it exceeds
  // the 65535 that the 16-bit year holds.
  EXPECT_FALSE(LocalTimeAt({70000LL * 366 * 86400, 0}).has_value());
  EXPECT_FALSE(LocalTimeAt({-62200000000LL, 0}).has_value());  // year -1
}

TEST(LocalTimeTest, TimesAfterTheEndOfA32BitTimeT) {
  // A 32-bit time_t ends at 2^31 - 1 s after 1970: 2038-01-19 03:14:07 UTC.
  struct Case {
    // Wider than a 32-bit time_t, so the table itself keeps the late moments whole.
    long long seconds;
    const char* tz;
    const char* stamp;
  };
  // The rows step over 2^31 - 1, repeat the next second 14 hours ahead (03:14:08 becomes
  // 17:14:08), and end at 2^32, where an unsigned 32-bit count would start again at 1970.
  const Case cases[] = {
      {2147483647, "UTC0", "-20380119-031407"},
      {2147483648, "UTC0", "-20380119-031408"},
      {2147483648, "XST-14", "-20380119-171408"},
      {4102444800, "UTC0", "-21000101-000000"},
      {4294967296, "UTC0", "-21060207-062816"},
  };
  for (const Case& c : cases) {
    const ScopedTz zone(c.tz);
    struct timespec moment = {};
    // Were time_t 32 bits wide, the value would be cut here and the later stamps would not match.
    moment.tv_sec = static_cast<time_t>(c.seconds);
    const std::optional<LocalTime> local = LocalTimeAt(moment);
    ASSERT_TRUE(local.has_value()) << c.seconds;
    EXPECT_EQ(Stamp(*local, true), c.stamp) << c.seconds << " in " << c.tz;
  }
}

}  // namespace
