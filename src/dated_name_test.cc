#include "dated_name.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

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
  ExpectSplits(kWindowsNameRules, kCases);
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

namespace {

// The extension found another way: cut the name into characters first, then
// look for the last character that is a dot or a delimiter.
std::string ModelExtension(const std::string& name, const NameRules& rules) {
  for (std::size_t k = name.size(); k-- > 0;) {
    if (name[k] == '.') return name.substr(k);
    if (rules.element_delimiters.find(name[k]) != std::string::npos) return "";
  }
  return "";
}

}  // namespace

TEST(SplitNamePropertyTest, GeneratedNames) {
  static constexpr char kBytes[] = {
      '.',    '/',    '\\',   ':',    ' ',    'a',    'b', '\x81',
      '\x95', '\xe0', '\xff', '\x5c', '\x2e', '\x7f', '-', '\t'};
  const NameRules rule_sets[] = {kPosixNameRules, kWindowsNameRules};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kBytes) - 1);
  const std::string stamp = "-20261215-093005";
  for (int n = 0; n < 20000; ++n) {
    std::string name(length(random), ' ');
    for (char& c : name) c = kBytes[pick(random)];
    for (const NameRules& rules : rule_sets) {
      SCOPED_TRACE(testing::PrintToString(name));
      const NameParts parts = SplitName(name, rules);
      ASSERT_EQ(parts.stem + parts.extension, name);
      ASSERT_EQ(parts.extension, ModelExtension(name, rules));
      // The stamp goes in at the split point and nowhere else.
      const std::string dated = ComposeName(parts, stamp);
      ASSERT_EQ(dated.substr(0, parts.stem.size()), parts.stem);
      ASSERT_EQ(dated.substr(parts.stem.size(), stamp.size()), stamp);
      ASSERT_EQ(dated.substr(parts.stem.size() + stamp.size()),
                parts.extension);
      // The directory part stays: the new name adds no element.
      if (NamesAnEntry(name, rules)) {
        ASSERT_TRUE(NamesAnEntry(dated, rules));
      }
      ASSERT_EQ(SplitName(dated, rules).extension, parts.extension);
    }
  }
}

TEST(IsDatedFormOfTest, StemStampAndExtension) {
  const NameParts parts{"d/report", ".txt"};
  const struct {
    const char* name;
    bool dated;
  } cases[] = {
      {"d/report-20261215.txt", true},
      {"d/report-20261215-093005.txt", true},
      {"d/report-9991231.txt", true},  // a year of three digits
      {"d/report.txt", false},
      {"d/report-2026.txt", false},
      {"d/report-20261215-0930.txt", false},
      {"d/report-20261215-093005x.txt", false},
      {"d/report_20261215.txt", false},
      {"d/report-20261215.txt.bak", false},
      {"e/report-20261215.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDatedFormOf(c.name, parts), c.dated) << c.name;
}
