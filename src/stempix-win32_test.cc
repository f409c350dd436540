// Runs the Windows stempix.exe on real files in a fresh temporary folder:
// what only Windows has, such as drive letters, raw command lines, code
// pages, short aliases, device names, long paths and WOW64's two views.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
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
      "report.txt", "report", ".txt", false,
      "stempix: \"/time\" und 1 weiterer Parameter nicht beachtet; stempix "
      "benennt je Aufruf eine Datei um; /time gilt nur direkt vor dem Namen "
      "oder als einziger Parameter nach ihm\r\n");
  // In a used argument it does.
  Write("report.txt", "x");
  for (const std::wstring& tail :
       {L" report" + lone + L".txt", L" report.txt " + lone}) {
    const ProcessResult result =
        RunProgramRaw(Wide(QuotedProgram()) + tail, Here());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "stempix: die Befehlszeile enthaelt Zeichen ohne gueltige "
              "Unicode-Form (einzelne Surrogate); nichts umbenannt\r\n");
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

// A copy of the program without its manifest, which runs as the program
// runs where Windows ignores the manifest's UTF-8 code page (before Windows
// 10 1903, LTSC, Server 2019): in a code page such as 1252, which has no
// "Ł". It is removed with the test's folder.
class LegacyCodePageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8))
        << "a program without a manifest runs in UTF-8 here";
    const fs::path copy = dir_ / "legacy" / "stempix.exe";
    fs::create_directory(copy.parent_path());
    ASSERT_TRUE(CopyFileW(Wide(ProgramPath()).c_str(), copy.c_str(), FALSE));
    // Resource type 24 is the manifest; this one asks for no code page.
    static constexpr char kPlainManifest[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
        "manifestVersion=\"1.0\"/>";
    const HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(UpdateResourceW(
        update, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1),
        MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
        const_cast<char*>(kPlainManifest), sizeof kPlainManifest - 1));
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    legacy_ = Here();
    legacy_.program = copy.string();
    fs::create_directory(Path("work"));
    legacy_.directory = Path("work").string();
  }

  // The program's own tree, without the copy.
  std::map<std::string, std::string> Work() const { return Tree("work"); }

  RunOptions legacy_;
};

TEST_F(LegacyCodePageTest, AnAliasKeepsALongNameThatTheCodePageLacks) {
  // Stamping the alias of "Łódź.txt" would lose the long name; the program
  // takes its names in Unicode, whatever the code page.
  const std::string name =
      "\xc5\x81\xc3\xb3"
      "d\xc5\xba";
  Write("work/" + name + ".txt", "x");
  const std::wstring alias = AliasOf(Path("work/" + name + ".txt"));
  ASSERT_NE(alias, Path(name + ".txt").filename().wstring());
  const ProcessResult result = RunProgram({Utf8(alias)}, legacy_);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::map<std::string, std::string> work = Work();
  ASSERT_EQ(work.size(), 1u);
  EXPECT_TRUE(work.begin()->first.starts_with(name + "-"))
      << work.begin()->first;
  EXPECT_TRUE(work.begin()->first.ends_with(".txt"));
}

TEST_F(LegacyCodePageTest, MessagesShowNamesAsTheyAre) {
  // "März" in a message: in a file or a pipe in the code page, never as
  // broken UTF-8 escapes; the Polish letters that 1252 lacks show as '?'.
  const std::string name =
      "Bericht M\xc3\xa4rz \xc5\x81\xc3\xb3"
      "d\xc5\xba.txt";
  Write("work/" + name, "x");
  const ProcessResult result = RunProgram({name + "\\"}, legacy_);
  EXPECT_EQ(result.exit_code, 2);
  const std::wstring wide = Wide(name);
  std::string in_code_page(64, '\0');
  in_code_page.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS,
                                          wide.c_str(), -1, in_code_page.data(),
                                          64, nullptr, nullptr) -
                      1);
  if (GetACP() == 1252) {
    EXPECT_EQ(in_code_page,
              "Bericht M\xe4rz ?\xf3"
              "d?.txt");
  }
  EXPECT_EQ(result.err, "stempix: \"" + in_code_page +
                            "\\\" ist kein Verzeichnis; nichts umbenannt\r\n");
  EXPECT_EQ(Work(), (std::map<std::string, std::string>{{name, "x"}}));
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
  // Which names are devices is the system's answer: these are on every
  // version (Windows 10 and Wine also take "NUL.txt" and "COM\xc2\xb9" for
  // devices, Windows 11 neither; Wine no superscript digit).
  for (const std::string name : {"CON", "conin$", "d\\NUL", "LPT1"}) {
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

  // In the device form, a path that goes on within a drive names a file
  // there; the drive itself is a device.
  Write("a.txt", "x");
  ExpectRenamed({"\\\\.\\" + dir_.string() + "\\a.txt"}, "a.txt", "a", ".txt",
                false);
  const std::string drive = "\\\\.\\" + dir_.string().substr(0, 2);
  for (const std::string& name :
       {drive, drive + "\\", std::string("\\\\.\\NUL")}) {
    SCOPED_TRACE(name);
    const ProcessResult device = Run({name});
    EXPECT_EQ(device.exit_code, 2);
  }
}

TEST_F(ProgramTest, AWildcardThatWindowsHandsOverIsNamedAsSuch) {
  // cmd and PowerShell expand no wildcard for a program: "stempix *.jpg"
  // hands over "*.jpg" itself, which names no file. The run says why and
  // what stamps many files, and renames none, as one run renames one file.
  Write("a.jpg", "a");
  Write("b.jpg", "b");
  struct Case {
    std::vector<std::string> arguments;
    std::string name;
  };
  const Case cases[] = {
      {{"*.jpg"}, "*.jpg"},
      {{"/time", "?.jpg"}, "?.jpg"},
      {{"*.jpg", "/time"}, "*.jpg"},
      {{"Fotos\\*\\a.jpg", "b.jpg"}, "Fotos\\*\\a.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "stempix: \"" + c.name +
                  "\" enthaelt ein Platzhalterzeichen (* oder ?): "
                  "Windows uebergibt Platzhalterzeichen unerweitert, und "
                  "stempix datiert je Aufruf eine Datei; jede Datei eines "
                  "Ordners stempelt die Stapeldatei aus LIESMICH.txt, "
                  "markierte Dateien das Kontextmenue des Explorers (Datum "
                  "anhaengen); nichts umbenannt\r\n");
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.jpg", "a"},
                                                        {"b.jpg", "b"}}));
  // The ? of the \\?\ form, and of the system's own \??\, is none.
  for (const std::string prefix : {"\\\\?\\", "\\??\\"})
    ExpectRenamed({prefix + dir_.string() + "\\a.jpg"}, "a.jpg", "a", ".jpg",
                  false);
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

TEST_F(ProgramTest, ABackslashQuoteInsideTheNameIsRefused) {
  // Python, .NET and PowerShell 7.3 pass the argument a"b.txt as
  // "a\"b.txt" and a" b.txt as "a\" b.txt"; read with a plain backslash,
  // those are a\b.txt, a file in a folder, and the folder a itself. No
  // Windows name holds a quote.
  Write("a/b.txt", "inside");
  struct Case {
    std::string tail, read;
  };
  const Case cases[] = {
      {" \"a\\\"b.txt\"", "a\\b.txt"},
      {" \"a\\\" b.txt\"", "a\\"},
      {" /time \"a\\\" b.txt\"", "a\\"},
      {" a\\\"b.txt", "a\\b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const ProcessResult result =
        RunProgramRaw(QuotedProgram() + c.tail, Here());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "stempix: \"" + c.read +
                  "\" kam mit \\\" mitten im Namen an, wie andere Programme "
                  "ein Anfuehrungszeichen im Parameter schreiben; ein "
                  "Windows-Name kann keines enthalten; nichts umbenannt\r\n");
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"a", "<dir>"}, {"a\\b.txt", "inside"}}));
  // cmd's own way of quoting part of a path is a path like any other.
  ExpectRenamedBy(
      [&] {
        return RunProgramRaw(
            QuotedProgram() + " .\\\"Mein Ordner\"\\x.txt /time", Here());
      },
      "Mein Ordner\\x.txt", "Mein Ordner\\x", ".txt", true);
}

TEST_F(ProgramTest, AControlCharacterBeforeTheNameRefusesIt) {
  // Before the name, at the start of the line or after the option, as
  // after it: what was named is not "a.txt" nor "b.txt".
  Write("a.txt", "a");
  Write("b.txt", "b");
  struct Case {
    std::string tail, name;
  };
  const Case cases[] = {
      {" \x01"
       "a.txt",
       "a.txt"},
      {"\t\x1f a.txt /time", "a.txt"},
      {" /time\x07"
       "b.txt",
       "b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const ProcessResult result =
        RunProgramRaw(QuotedProgram() + c.tail, Here());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "stempix: \"" + c.name +
                              "\" folgte auf ein Steuerzeichen, das die "
                              "Befehlszeile teilte; ein Windows-Name kann "
                              "keines enthalten; nichts umbenannt\r\n");
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "a"},
                                                        {"b.txt", "b"}}));
}

TEST_F(ProgramTest, AControlCharacterAfterTheNameRefusesIt) {
  // A control character splits the command line as a blank does, but no
  // Windows name holds one: what was named is not "a".
  Write("a", "other");
  for (const std::string tail : {" a\x01"
                                 "b.txt",
                                 " a\x1f", " \"a\"\x02"}) {
    SCOPED_TRACE(tail);
    const ProcessResult result = RunProgramRaw(QuotedProgram() + tail, Here());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "stempix: \"a\" endete an einem Steuerzeichen, das die "
              "Befehlszeile teilte; ein Windows-Name kann keines enthalten; "
              "nichts umbenannt\r\n");
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a", "other"}}));
}

TEST_F(ProgramTest, TheNewNameKeepsTheEntrysOwnSpelling) {
  // Names ignore case on Windows: "A.TXT" finds a.txt, whose own spelling
  // stays in the new name.
  struct Case {
    std::string on_disk, typed, stem;
  };
  const Case cases[] = {
      {"a.txt", "A.TXT", "a-"},
      {"Bericht.Final.txt", "bericht.final.TXT", "Bericht.Final-"},
      {"Berichte/inside", "BERICHTE\\", "Berichte-"},
      {"\xc3\x84nderungen.txt", "\xc3\xa4NDERUNGEN.txt", "\xc3\x84nderungen-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Write(c.on_disk, "x");
    const ProcessResult result = Run({c.typed});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::map<std::string, std::string> tree = Tree();
    // Compared byte for byte: the file system's own lookups ignore case.
    EXPECT_TRUE(tree.begin()->first.starts_with(c.stem)) << tree.begin()->first;
    Empty();
  }
}

TEST_F(ProgramTest, InACaseSensitiveFolderTheMovedEntryGivesTheSpelling) {
  // A folder may tell Report.txt from report.txt (set so by fsutil, or made
  // from WSL); "REPORT.TXT" then may match either. Whichever is renamed,
  // the new name must be spelled as that one, and the other stays as it is.
  // Wine keeps such pairs in its Unix folders and reaches each one exactly
  // by its \\?\unix\ name.
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(
          GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!unix_name) STEMPIX_SKIP("needs a case-sensitive folder (Wine's)");
  char* const folder = unix_name(dir_.c_str());
  ASSERT_NE(folder, nullptr);
  const std::string exact = "\\\\?\\unix" + std::string(folder) + "/";
  HeapFree(GetProcessHeap(), 0, folder);
  for (const char* name : {"Report.txt", "report.txt"})
    std::ofstream(fs::path(Wide(exact + name)), std::ios::binary) << name;
  ASSERT_EQ(Tree().size(), 2u);

  const ProcessResult result = Run({"REPORT.TXT"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  int renamed = 0;
  for (const auto& [name, content] : Tree()) {
    SCOPED_TRACE(name);
    if (name == content) continue;  // the one left as it was
    ++renamed;
    // "Report.txt" in Report-DATE.txt, "report.txt" in report-DATE.txt.
    EXPECT_EQ(name.substr(0, 7), content.substr(0, 6) + "-");
  }
  EXPECT_EQ(renamed, 1);
}

TEST_F(ProgramTest, ADataStreamIsNotTheEntry) {
  // On NTFS a file's data stream opens the file itself, which would be
  // renamed to "$DATA-DATE"; no name of an entry holds a colon. (Names that
  // are symbolic links: tests/links_test.sh, as Wine makes no links.)
  Write("a.txt", "a");
  for (const std::string name : {"a.txt::$DATA", "a.txt:s"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(
        " umbenannt werden: unter diesem Namen oeffnet das System einen "
        "anderen Eintrag (etwa das Ziel eines Links oder einen "
        "Datenstrom)\r\n"))
        << result.err;
    EXPECT_EQ(Read("a.txt"), "a");
  }
}

// Removes the tree under |path|, however long its paths are.
void RemoveLongTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveLongTree(path + L"\\" + name);
      else
        DeleteFileW((path + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

TEST_F(ProgramTest, ABlankBeforeATrailingSeparatorStaysInTheName) {
  // Windows drops the blanks at the end of a name, but not before a
  // separator: "dir \\" is the folder "dir ", not "dir". Only a name in
  // the \\?\ form makes such a folder.
  const std::wstring verbatim = L"\\\\?\\" + dir_.wstring() + L"\\";
  ASSERT_TRUE(CreateDirectoryW((verbatim + L"dir ").c_str(), nullptr));
  // Taken away whatever happens, as std::filesystem cannot.
  const std::shared_ptr<void> cleanup(
      nullptr, [&](void*) { RemoveLongTree(L"\\\\?\\" + dir_.wstring()); });
  fs::create_directory(Path("dir"));
  Write("dir/inside", "plain");
  std::ofstream(fs::path(verbatim + L"dir \\inside")) << "blank";
  // A \\?\ name keeps its blanks anyway.
  const std::string tails[] = {" \"dir \\\"", " \".\\dir \\\" /time",
                               " \"\\\\?\\" + dir_.string() + "\\dir \""};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    const ProcessResult result = RunProgramRaw(QuotedProgram() + tail, Here());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::map<std::string, std::string> tree = Tree();
    EXPECT_EQ(tree["dir\\inside"], "plain");
    std::string renamed;
    for (const auto& [name, content] : tree)
      if (content == "blank") renamed = name;
    EXPECT_TRUE(renamed.starts_with("dir -2")) << renamed;
    // Back for the next round.
    if (!MoveFileW(
            (verbatim + Wide(renamed.substr(0, renamed.find('\\')))).c_str(),
            (verbatim + L"dir ").c_str()))
      break;
  }
}

TEST_F(ProgramTest, PathsLongerThanMaxPath) {
  // Four folders of 200 characters and a file name of 240: a path of about
  // 1,100 characters, and a new name of 249, near the 255 that an element
  // may have. Only a \\?\ name reaches them from the test itself.
  const std::wstring top = L"\\\\?\\" + dir_.wstring() + L"\\deep";
  std::wstring folder = top;
  std::string relative = "deep";
  for (wchar_t c = L'a'; c < L'e'; ++c) {
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    folder += L"\\" + std::wstring(200, c);
    relative += "\\" + std::string(200, static_cast<char>(c));
  }
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string stem(240 - 4, 'r');
  const std::string absolute = dir_.string() + "\\" + relative;
  const std::string names[] = {
      "\\\\?\\" + absolute + "\\" + stem + ".txt",
      absolute + "\\" + stem + ".txt",
      relative + "\\" + stem + ".txt",
      absolute + "\\..\\" + std::string(200, 'd') + "\\" + stem + ".txt",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::wstring file = folder + L"\\" + Wide(stem) + L".txt";
    const HANDLE created =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    const std::time_t before = Now();
    const ProcessResult result = Run({name});
    const std::time_t after = Now();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    bool renamed = false;
    for (const std::string& stamp : StampsBetween(before, after, false)) {
      const std::wstring dated = folder + L"\\" + Wide(stem + stamp) + L".txt";
      if (DeleteFileW(dated.c_str())) renamed = true;
    }
    EXPECT_TRUE(renamed);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(file.c_str());
  }
  // A new name beyond the 255 UTF-16 units of an element is refused as too
  // long (NTFS would call it an invalid name), and the file stays.
  const std::wstring longest = folder + L"\\" + std::wstring(250, L'z') + L".t";
  const HANDLE created = CreateFileW(longest.c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, 0, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  const ProcessResult result =
      Run({absolute + "\\" + std::string(250, 'z') + ".t"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Name zu lang\r\n")) << result.err;
  EXPECT_NE(GetFileAttributesW(longest.c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveLongTree(top);
}

#ifndef _WIN64
TEST_F(ProgramTest, System32MeansAnotherFolderToA32BitCaller) {
  // A 32-bit caller (an installer, SysWOW64's cmd, a 32-bit file manager)
  // that names System32 means SysWOW64; a 64-bit one means System32. The
  // program cannot tell which called it, so where the two differ it refuses.
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
    STEMPIX_SKIP("needs a 32-bit program on 64-bit Windows");
  wchar_t windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring name =
      L"stempix-test-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  // This test is a 32-bit program too: it reaches System32 by Sysnative.
  const std::wstring native = std::wstring(windows) + L"\\Sysnative\\" + name;
  const std::wstring redirected =
      std::wstring(windows) + L"\\SysWOW64\\" + name;
  const std::string typed =
      Utf8(std::wstring(windows) + L"\\System32\\" + name);
  const auto make = [](const std::wstring& path, const char* content) {
    std::ofstream(fs::path(path), std::ios::binary) << content;
  };
  const auto content = [](const std::wstring& path) {
    std::ifstream in{fs::path(path), std::ios::binary};
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    bool in_native, in_redirected;
  };
  for (const Case c :
       {Case{true, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << c.in_native << c.in_redirected);
    if (c.in_native) make(native, "native");
    if (c.in_redirected) make(redirected, "redirected");
    const ProcessResult result = Run({typed});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(
        "umbenannt werden: fuer 32-Bit-Programme bezeichnet dieser Name einen "
        "anderen Eintrag (Windows leitet System32 fuer sie nach SysWOW64 "
        "um)\r\n"))
        << result.err;
    EXPECT_EQ(content(native), c.in_native ? "native" : "");
    EXPECT_EQ(content(redirected), c.in_redirected ? "redirected" : "");
    DeleteFileW(native.c_str());
    DeleteFileW(redirected.c_str());
  }
  // Names outside the redirected folders are one entry in both views.
  make(native, "native");
  const std::string through_sysnative = Utf8(native);
  const std::time_t through_from = Now();
  const ProcessResult through = Run({through_sysnative});
  const std::time_t through_to = Now();
  EXPECT_EQ(through.exit_code, 0) << through.err;
  EXPECT_EQ(content(native), "");
  DeleteFileW(native.c_str());
  // Nothing left in System32 for a later run, whose process may have the
  // same id in Wine.
  for (const std::string& stamp :
       StampsBetween(through_from, through_to, false))
    DeleteFileW(
        (native.substr(0, native.size() - 4) + Wide(stamp) + L".txt").c_str());

  // A short alias through Sysnative keeps the long name of the native
  // entry, which only the native view holds.
  const std::wstring long_name =
      L"stempix-test-" + std::to_wstring(GetCurrentProcessId()) + L" long.txt";
  const std::wstring native_long =
      std::wstring(windows) + L"\\Sysnative\\" + long_name;
  make(native_long, "native");
  // The alias as the native folder gives it, which Sysnative names only to
  // the redirection.
  std::wstring alias;
  {
    PVOID saved = nullptr;
    ASSERT_TRUE(Wow64DisableWow64FsRedirection(&saved));
    alias = AliasOf(std::wstring(windows) + L"\\System32\\" + long_name);
    Wow64RevertWow64FsRedirection(saved);
  }
  ASSERT_FALSE(alias.empty());
  ASSERT_NE(alias, long_name);
  const std::time_t before = Now();
  const ProcessResult result =
      Run({Utf8(std::wstring(windows) + L"\\Sysnative\\" + alias)});
  const std::time_t after = Now();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  bool renamed = false;
  for (const std::string& stamp : StampsBetween(before, after, false)) {
    const std::wstring dated = std::wstring(windows) + L"\\Sysnative\\" +
                               long_name.substr(0, long_name.size() - 4) +
                               Wide(stamp) + L".txt";
    if (DeleteFileW(dated.c_str())) renamed = true;
  }
  EXPECT_TRUE(renamed);
  DeleteFileW(native_long.c_str());
}
#endif

}  // namespace
