#include "dated_name.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Code page 932: lead bytes 0x81-0x9f and 0xe0-0xfc; a trail byte may be
// 0x5c, the backslash.
bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}
constexpr NameRules kShiftJisRules{
    .element_delimiters = kWindowsNameRules.element_delimiters,
    .is_lead_byte = IsShiftJisLeadByte,
    .directory_separators = kWindowsNameRules.directory_separators,
    .drops_trailing_dots_and_blanks =
        kWindowsNameRules.drops_trailing_dots_and_blanks,
};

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
                      kWindowsNameRules)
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
  EXPECT_FALSE(NamesAnEntry("a\\", kWindowsNameRules));
  EXPECT_FALSE(NamesAnEntry("C:", kWindowsNameRules));
  EXPECT_TRUE(NamesAnEntry("a\\\x95\x5c", kShiftJisRules));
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
      // The second byte of a double-byte character is no separator.
      {kShiftJisRules, "a\x95\x5c", "a\x95\x5c"},
      {kShiftJisRules, "a\x95\x5c\\", "a\x95\x5c"},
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
      // A double-byte character that ends in the byte of a blank stays.
      {kShiftJisRules, "a\x81\x20", "a\x81\x20"},
      {kPosixNameRules, "memo.", "memo."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AsResolved(c.name, c.rules), c.resolved) << c.name;
}

namespace {

// The extension found another way: cut the name into characters first, then
// look for the last character that is a dot or a delimiter.
std::string ModelExtension(const std::string& name, const NameRules& rules) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool pair = rules.is_lead_byte &&
                      rules.is_lead_byte(static_cast<unsigned char>(name[i])) &&
                      i + 1 < name.size();
    characters.push_back(name.substr(i, pair ? 2 : 1));
    if (pair) ++i;
  }
  for (std::size_t k = characters.size(); k-- > 0;) {
    const std::string& c = characters[k];
    if (c == ".") {
      std::string extension;
      for (std::size_t j = k; j < characters.size(); ++j)
        extension += characters[j];
      return extension;
    }
    if (c.size() == 1 &&
        rules.element_delimiters.find(c[0]) != std::string::npos)
      return "";
  }
  return "";
}

}  // namespace

TEST(SplitNamePropertyTest, GeneratedNames) {
  static constexpr char kBytes[] = {
      '.',    '/',    '\\',   ':',    ' ',    'a',    'b', '\x81',
      '\x95', '\xe0', '\xff', '\x5c', '\x2e', '\x7f', '-', '\t'};
  const NameRules rule_sets[] = {kPosixNameRules, kWindowsNameRules,
                                 kShiftJisRules};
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
