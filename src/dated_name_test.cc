#include "dated_name.h"

#include <gtest/gtest.h>

namespace {

constexpr NameRules kWindowsRules{"\\:/", nullptr};

// Code page 932: lead bytes 0x81-0x9f and 0xe0-0xfc; a trail byte may be
// 0x5c, the backslash.
bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}
constexpr NameRules kShiftJisRules{"\\:/", IsShiftJisLeadByte};

struct SplitCase {
  const char* name;
  const char* stem;
  const char* extension;
};

template <std::size_t N>
void ExpectSplits(const NameRules& rules, const SplitCase (&cases)[N]) {
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NameParts parts = SplitName(c.name, rules);
    EXPECT_EQ(parts.stem, c.stem);
    EXPECT_EQ(parts.extension, c.extension);
    EXPECT_EQ(ComposeName(parts, "-20261215"),
              std::string(c.stem) + "-20261215" + c.extension);
  }
}

}  // namespace

TEST(SplitNameTest, PosixNames) {
  static const SplitCase kCases[] = {
      {"report.txt", "report", ".txt"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"notes.txt.txt", "notes.txt", ".txt"},
      {"README", "README", ""},
      {".profile", "", ".profile"},
      {"memo.", "memo", "."},
      {"dir.d/letter", "dir.d/letter", ""},
      {"/plan.doc/plan.doc", "/plan.doc/plan", ".doc"},
      {"dir.d/", "dir.d/", ""},
      {"a\\b.c:d", "a\\b", ".c:d"},
      {"", "", ""},
  };
  ExpectSplits(kPosixNameRules, kCases);
}

TEST(SplitNameTest, WindowsNames) {
  static const SplitCase kCases[] = {
      {"report.txt", "report", ".txt"},
      {"dir.d\\letter", "dir.d\\letter", ""},
      {"C:\\plan.doc\\plan.doc", "C:\\plan.doc\\plan", ".doc"},
      {"C:.profile", "C:", ".profile"},
      {"D:memo.", "D:memo", "."},
      {"C:/dir.d/letter", "C:/dir.d/letter", ""},
      {"C:\\My Files\\a b.txt", "C:\\My Files\\a b", ".txt"},
  };
  ExpectSplits(kWindowsRules, kCases);
}

TEST(SplitNameTest, DoubleByteTrailBytesAreNoDelimiters) {
  // "\x95\x5c" is one character whose second byte equals the backslash.
  static const SplitCase kCases[] = {
      {"a.b\\\x95\x5c", "a.b\\\x95\x5c", ""},
      {"x.d\x95\x5c"
       "c",
       "x",
       ".d\x95\x5c"
       "c"},
      {"\x81.txt", "\x81.txt", ""},
      {"a.\x81", "a", ".\x81"},
  };
  ExpectSplits(kShiftJisRules, kCases);
  // Without the rule the same bytes split at the backslash.
  EXPECT_EQ(SplitName("x.d\x95\x5c"
                      "c",
                      kWindowsRules)
                .extension,
            "");
}

TEST(NamesAnEntryTest, LastElementMustNameSomething) {
  EXPECT_TRUE(NamesAnEntry("report.txt", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("dir/.profile", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("...", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("a\\", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("dir/", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry(".", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("dir/..", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("a\\", kWindowsRules));
  EXPECT_FALSE(NamesAnEntry("C:", kWindowsRules));
  EXPECT_TRUE(NamesAnEntry("a\\\x95\x5c", kShiftJisRules));
}
