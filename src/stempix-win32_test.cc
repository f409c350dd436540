// Runs the Windows stempix.exe on real files in a fresh temporary folder:
// what only Windows has, such as drive letters, raw command lines, code
// pages, short aliases and device names.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_test.h"

namespace fs = std::filesystem;

namespace {

// The short alias of the entry at |path|, or "" where it has none.
std::wstring AliasOf(const fs::path& path) {
  std::wstring alias(MAX_PATH, L'\0');
  alias.resize(GetShortPathNameW(path.c_str(), alias.data(), MAX_PATH));
  return fs::path(alias).filename().wstring();
}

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

TEST_F(ProgramTest, TheProgramNameEndsByWindowsRule) {
  // A caller that names the program apart may begin the line with a blank:
  // the program's name is then empty, and the file is argument 1.
  ExpectRenamedBy([&] { return RunProgramRaw(" report.txt", Here()); },
                  "report.txt", "report", ".txt", false);
  ExpectRenamedBy([&] { return RunProgramRaw("\treport.txt /time", Here()); },
                  "report.txt", "report", ".txt", true);
  // The quoted name ends at its closing quote.
  ExpectRenamedBy(
      [&] { return RunProgramRaw(QuotedProgram() + "\"a b.txt\"", Here()); },
      "a b.txt", "a b", ".txt", false);
}

TEST_F(ProgramTest, OnlyTheArgumentsThatTheRunUsesMustConvert) {
  // An unpaired surrogate has no form in UTF-8 nor in any code page: in the
  // program's own name (an exe in such a folder) and in an ignored third
  // argument, it does not stop the run.
  const std::wstring lone(1, wchar_t{0xd800});
  ExpectRenamedBy(
      [&] {
        return RunProgramRaw(
            L"\"C:\\Tools\\" + lone + L"\\stempix.exe\" report.txt /time",
            Here());
      },
      "report.txt", "report", ".txt", true);
  ExpectRenamedBy(
      [&] {
        return RunProgramRaw(
            Wide(QuotedProgram()) + L" report.txt /time x" + lone, Here());
      },
      "report.txt", "report", ".txt", false);
  // In a used argument it does.
  Write("report.txt", "x");
  for (const std::wstring& tail :
       {L" report" + lone + L".txt", L" report.txt " + lone}) {
    const ProcessResult result =
        RunProgramRaw(Wide(QuotedProgram()) + tail, Here());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with("genau wiedergibt; nichts umbenannt\r\n"))
        << result.err;
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"report.txt", "x"}}));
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
    const std::string short_name = Utf8(AliasOf(Path(long_name)));
    ASSERT_NE(short_name, long_name);
    const std::size_t dot = long_name.rfind('.');
    ExpectRenamed({short_name}, long_name, long_name.substr(0, dot),
                  long_name.substr(dot), false);
  }
  // A long name that looks like an alias is its own: it stays as given.
  ExpectRenamed({"KEEP~1.TXT"}, "KEEP~1.TXT", "KEEP~1", ".TXT", false);
}

TEST_F(ProgramTest, AnAliasWhoseLongNameCannotBeCarriedIsRefused) {
  // Where Windows ignores the manifest's UTF-8 code page (before Windows 10
  // 1903), names are carried in a code page such as 1252, which has no "Ł".
  // Stamping the alias of "Łódź.txt" would lose the long name. A copy of the
  // program without its manifest runs as it runs there.
  ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8))
      << "a program without a manifest runs in UTF-8 here";
  const fs::path copy = dir_.string() + "-legacy.exe";
  ASSERT_TRUE(CopyFileW(Wide(ProgramPath()).c_str(), copy.c_str(), FALSE));
  // Resource type 24 is the manifest; this one asks for no code page.
  static constexpr char kPlainManifest[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
      "manifestVersion=\"1.0\"/>";
  const HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1),
                              MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                              const_cast<char*>(kPlainManifest),
                              sizeof kPlainManifest - 1));
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));

  const std::string name =
      "\xc5\x81\xc3\xb3"
      "d\xc5\xba.txt";
  Write(name, "x");
  const std::wstring alias = AliasOf(Path(name));
  ASSERT_NE(alias, Path(name).filename().wstring());
  RunOptions options = Here();
  options.program = copy.string();
  const ProcessResult result = RunProgram({Utf8(alias)}, options);
  fs::remove(copy);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with("genau wiedergibt; nichts umbenannt\r\n"))
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{name, "x"}}));
}

TEST_F(ProgramTest, TrailingDotsAndBlanksAreDroppedAsWindowsDropsThem) {
  // "report.txt." names report.txt: the stamp goes before ".txt".
  ExpectRenamed({"report.txt."}, "report.txt", "report", ".txt", false);
  ExpectRenamed({"report.txt. .", "/time"}, "report.txt", "report", ".txt",
                true);
  // An alias with a trailing dot keeps the long name too.
  Write("longfilename.txt", "x");
  const std::string alias = Utf8(AliasOf(Path("longfilename.txt")));
  fs::remove(Path("longfilename.txt"));
  ExpectRenamed({alias + "."}, "longfilename.txt", "longfilename", ".txt",
                false);
}

TEST_F(ProgramTest, DeviceNamesGetARenameReason) {
  // With the superscript digits, which Windows takes for 1, 2 and 3.
  for (const std::string name :
       {"CON", "conin$", "d\\NUL.txt", "COM\xc2\xb9", "lpt\xc2\xb3.log"}) {
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(
        " umbenannt werden: der Name bezeichnet ein Geraet\r\n"))
        << result.err;
  }

  // A \\?\ name is never a device: nul.txt is a file there, and its new
  // name is simply taken.
  const std::string folder = "\\\\?\\" + dir_.string() + "\\";
  const std::time_t now = Now();
  const std::string dated =
      "nul" + *StampsBetween(now, now, false).begin() + ".txt";
  std::ofstream(fs::path(Wide(folder + "nul.txt"))) << "file";
  std::ofstream(fs::path(Wide(folder + dated))) << "taken";
  const ProcessResult result = Run({folder + "nul.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with("der neue Name ist bereits vergeben\r\n"))
      << result.err;
  // Only a \\?\ name reaches the file again.
  EXPECT_TRUE(fs::remove(fs::path(Wide(folder + "nul.txt"))));
}

TEST_F(ProgramTest, AFileHeldOpenWithoutDeleteSharingIsBusy) {
  // The most common refusal on Windows: another program, an editor or a
  // viewer, holds the file open and shares it for reading only.
  Write("open.txt", "mine");
  const HANDLE held =
      CreateFileW(Path("open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ProcessResult result = Run({"open.txt"});
  CloseHandle(held);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(
      result.err.ends_with(" umbenannt werden: wird gerade benutzt\r\n"))
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"open.txt", "mine"}}));
}

}  // namespace
