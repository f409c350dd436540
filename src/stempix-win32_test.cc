// Runs the Windows stempix.exe on real files in a fresh temporary folder:
// what only Windows has, such as drive letters, raw command lines, code
// pages, short aliases and device names.

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_test.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProgramTest, WindowsPathsKeepTheEntryInItsFolder) {
  const std::string absolute = dir_.string() + "\\dir.d\\letter";
  std::string forward = absolute;
  for (char& c : forward)
    if (c == '\\') c = '/';
  ASSERT_EQ(absolute.substr(1, 2), ":\\");  // a drive letter path
  // "C:dir.d\\letter": relative to the current folder of drive C:.
  const std::string relative_to_drive = absolute.substr(0, 2) + "dir.d\\letter";
  for (const std::string& path : {absolute, forward, relative_to_drive})
    ExpectRenamed({path}, "dir.d/letter", "dir.d/letter", "", false);
  ExpectRenamed({"dir.d\\letter"}, "dir.d/letter", "dir.d/letter", "", false);
  ExpectRenamed({"dir.d/no.ext/x"}, "dir.d/no.ext/x", "dir.d/no.ext/x", "",
                false);
}

TEST_F(ProgramTest, RawCommandLineQuotesAndBackslashes) {
  ExpectRenamedBy(
      [&] {
        return RunProgramRaw(QuotedProgram() + " \"a b.txt\" /TiMe", Here());
      },
      "a b.txt", "a b", ".txt", true);
  ExpectRenamedBy(
      [&] {
        return RunProgramRaw(QuotedProgram() + "   a\"b c\".txt\t", Here());
      },
      "ab c.txt", "ab c", ".txt", false);
  // A backslash before the closing quote is an ordinary byte: the argument
  // is the folder "sub dir\\", and /time stays the second argument.
  fs::create_directory(Path("sub dir"));
  const ProcessResult result =
      RunProgramRaw(QuotedProgram() + " \"sub dir\\\" /time", Here());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string found = FindStamped("sub dir", "", true);
  ASSERT_NE(found, "");
  EXPECT_TRUE(fs::is_directory(Path(found)));
}

TEST_F(ProgramTest, NamesOutsideTheOldCodePagesAreRenamedExactly) {
  // A Polish, a Greek, a Japanese name and one with an emoji.
  for (const std::string name :
       {"\xc5\x81\xc3\xb3"
        "d\xc5\xba",
        "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xf0\x9f\x93\x85 Termine"}) {
    ExpectRenamed({name + ".txt"}, name + ".txt", name, ".txt", false);
    ExpectRenamed({name + ".txt", "/time"}, name + ".txt", name, ".txt", true);
  }
  // Fullwidth quotation marks, which the old code pages map to '"': the
  // named file is renamed, never the file "a" beside it.
  Write("a", "a");
  const std::string quoted =
      "a\xef\xbc\x82 \xef\xbc\x82"
      "b.txt";
  ExpectRenamed({quoted}, quoted,
                "a\xef\xbc\x82 \xef\xbc\x82"
                "b",
                ".txt", false);
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a", "a"}}));
}

TEST_F(ProgramTest, AShortAliasKeepsTheLongName) {
  for (const std::string long_name :
       {"report 2024.final.xlsx", "longfilename.txt"}) {
    Write(long_name, "x");
    std::wstring alias(MAX_PATH, L'\0');
    alias.resize(
        GetShortPathNameW(Path(long_name).c_str(), alias.data(), MAX_PATH));
    const std::string short_name = Utf8(fs::path(alias).filename());
    ASSERT_NE(short_name, long_name);
    const std::size_t dot = long_name.rfind('.');
    ExpectRenamed({short_name}, long_name, long_name.substr(0, dot),
                  long_name.substr(dot), false);
  }
  // A long name that looks like an alias is its own: it stays as given.
  ExpectRenamed({"KEEP~1.TXT"}, "KEEP~1.TXT", "KEEP~1", ".TXT", false);
}

TEST_F(ProgramTest, DeviceNamesGetARenameReason) {
  for (const std::string name : {"CON", "conin$", "d\\NUL.txt"}) {
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(
        " umbenannt werden: der Name bezeichnet ein Geraet\r\n"))
        << result.err;
  }
}

}  // namespace
