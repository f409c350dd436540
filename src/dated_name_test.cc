#include "dated_name.h"

#include <gtest/gtest.h>

#include <string>

#include "path_syntax.h"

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
    const std::string dated = ComposeName(parts, "-20261215");
    EXPECT_EQ(dated, std::string(c.stem) + "-20261215" + c.extension);
    // The dated name keeps the extension and the folder: the stamp adds no
    // element.
    EXPECT_EQ(SplitName(dated, rules).extension, c.extension);
    EXPECT_EQ(LastElementStart(dated, rules), LastElementStart(c.name, rules));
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
      {"a.b/c", "a.b/c", ""},
      {"x/.hidden.txt", "x/.hidden", ".txt"},
      {"tab\t.txt", "tab\t", ".txt"},
      // UTF-8: no byte of a character outside ASCII is a dot or a slash.
      {"Gr\xc3\xbc\xc3\x9f.txt", "Gr\xc3\xbc\xc3\x9f", ".txt"},
      {"\xe6\x97\xa5.\xe6\x9c\xac", "\xe6\x97\xa5", ".\xe6\x9c\xac"},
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
      {"a.b\\c", "a.b\\c", ""},
      {"a.b:c", "a.b:c", ""},
      {"\\\\server\\share.d\\memo", "\\\\server\\share.d\\memo", ""},
      // Names are UTF-8 here: the second byte of this character is 0x5C, a
      // backslash, in Shift JIS, but in UTF-8 none of its bytes is.
      {"C:\\\xe8\xa1\xa8\\\xe8\xa1\xa8.txt", "C:\\\xe8\xa1\xa8\\\xe8\xa1\xa8",
       ".txt"},
  };
  ExpectSplits(kWindowsNameRules, kCases);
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
