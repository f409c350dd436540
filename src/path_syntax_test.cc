#include "path_syntax.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(NamesAnEntryTest, LastElementMustNameSomething) {
  EXPECT_TRUE(NamesAnEntry("report.txt", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("dir/.profile", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("...", kPosixNameRules));
  EXPECT_TRUE(NamesAnEntry("a\\", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("dir/", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry(".", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("dir/..", kPosixNameRules));
  EXPECT_FALSE(NamesAnEntry("a\\", kWindowsNameRules));
  EXPECT_FALSE(NamesAnEntry("C:", kWindowsNameRules));
}

TEST(WithoutTrailingSeparatorsTest, DropsOnlySeparatorsAtTheEnd) {
  const struct {
    const NameRules& rules;
    std::string_view name, trimmed;
  } cases[] = {
      {kPosixNameRules, "reports.d/", "reports.d"},
      {kPosixNameRules, "reports.d//", "reports.d"},
      {kPosixNameRules, "a/b.d", "a/b.d"},
      {kPosixNameRules, "a\\", "a\\"},
      {kPosixNameRules, "/", ""},
      {kPosixNameRules, "x/..//", "x/.."},
      {kWindowsNameRules, "Mein Ordner\\", "Mein Ordner"},
      {kWindowsNameRules, ".\\Berichte\\/", ".\\Berichte"},
      {kWindowsNameRules, "C:\\", "C:"},
      {kWindowsNameRules, "C:", "C:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutTrailingSeparators(c.name, c.rules), c.trimmed) << c.name;
}

TEST(AsResolvedTest, WindowsDropsTrailingDotsAndBlanks) {
  const struct {
    const NameRules& rules;
    std::string_view name, resolved;
  } cases[] = {
      {kWindowsNameRules, "report.txt.", "report.txt"},
      {kWindowsNameRules, "memo. . ", "memo"},
      {kWindowsNameRules, "dir.d\\LONGFI~1.TXT.", "dir.d\\LONGFI~1.TXT"},
      {kWindowsNameRules, "a.b", "a.b"},
      {kWindowsNameRules, "...", ""},
      // A \\?\ name is taken as it stands.
      {kWindowsNameRules, "\\\\?\\C:\\memo.", "\\\\?\\C:\\memo."},
      {kPosixNameRules, "memo.", "memo."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AsResolved(c.name, c.rules), c.resolved) << c.name;
}
