// Runs the stempix executable on real files in a fresh temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

#include "test_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
const std::string kEnd = "\r\n";  // how messages end their lines
#else
constexpr bool kWindows = false;
const std::string kEnd = "\n";
#endif

// The current second as the program reads it. std::time() is not used: on
// Linux it reads the kernel's coarse clock, which can still show the previous
// second for a few milliseconds after the program has read the new one.
std::time_t Now() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// The stamps of every second from |from| to |to|, as the local clock of this
// process shows them.
std::set<std::string> StampsBetween(std::time_t from, std::time_t to,
                                    bool with_time) {
  std::set<std::string> stamps;
  for (std::time_t t = from; t <= to; ++t) {
    char text[32];
    std::strftime(text, sizeof text, with_time ? "-%Y%m%d-%H%M%S" : "-%Y%m%d",
                  std::localtime(&t));
    stamps.insert(text);
  }
  return stamps;
}

// True when |name| is |stem|, a date stamp and |extension|.
[[maybe_unused]] bool IsDated(std::string_view name, std::string_view stem,
                              std::string_view extension) {
  constexpr std::size_t kStamp = 9;  // -YYYYMMDD
  if (name.size() != stem.size() + kStamp + extension.size() ||
      !name.starts_with(stem) || !name.ends_with(extension) ||
      name[stem.size()] != '-')
    return false;
  const std::string_view digits = name.substr(stem.size() + 1, kStamp - 1);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(std::random_device{}());
    do {
      dir_ = fs::temp_directory_path() /
             ("stempix-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names in the tests are UTF-8, as the program's are under the UTF-8 code
  // page.
  fs::path Path(const std::string& name) const {
    if (!kWindows) return dir_ / name;
    return dir_ / fs::path(std::u8string(name.begin(), name.end()));
  }
  static std::string Utf8(const fs::path& path) {
    if (!kWindows) return path.string();
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  RunOptions Here() const {
    RunOptions options;
    options.directory = dir_.string();
    return options;
  }

  void Write(const std::string& name, const std::string& content) const {
    fs::create_directories(Path(name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Every entry under the directory, or under its subdirectory |under|, named
  // from there, with the content of each file.
  std::map<std::string, std::string> Tree(const std::string& under = "") const {
    const fs::path root = under.empty() ? dir_ : Path(under);
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = Utf8(entry.path().lexically_relative(root));
      tree[name] = entry.is_regular_file()
                       ? Read(Utf8(entry.path().lexically_relative(dir_)))
                       : "<dir>";
    }
    return tree;
  }

  // The entry named |stem|, the stamp of a second from |before| to |after|,
  // and |extension|; "" when there is none.
  std::string FindStamped(const std::string& stem, const std::string& extension,
                          std::time_t before, std::time_t after,
                          bool with_time) const {
    for (const std::string& stamp : StampsBetween(before, after, with_time))
      if (fs::exists(Path(stem + stamp + extension)))
        return stem + stamp + extension;
    return "";
  }

  ProcessResult Run(const std::vector<std::string>& arguments,
                    StdoutMode mode = StdoutMode::kCapture,
                    const std::string& tz = "") const {
    RunOptions options = Here();
    options.stdout_mode = mode;
    options.tz = tz;
    return RunProgram(arguments, options);
  }

  void ExpectRenamed(const std::vector<std::string>& arguments,
                     const std::string& name, const std::string& stem,
                     const std::string& extension, bool with_time,
                     const std::string& tz = "") {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ExpectRenamedBy([&] { return Run(arguments, StdoutMode::kCapture, tz); },
                    name, stem, extension, with_time);
  }

  // Creates the file |name|, calls |run| and expects the file renamed to
  // |stem| + stamp + |extension| with the stamp of a moment during the run.
  template <typename RunFunction>
  void ExpectRenamedBy(const RunFunction& run, const std::string& name,
                       const std::string& stem, const std::string& extension,
                       bool with_time) {
    Write(name, "content of " + name);
    const std::time_t before = Now();
    const ProcessResult result = run();
    const std::time_t after = Now();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    const std::string found =
        FindStamped(stem, extension, before, after, with_time);
    ASSERT_NE(found, "") << "no file named " << stem << "<stamp>" << extension;
    EXPECT_EQ(Read(found), "content of " + name);
    EXPECT_FALSE(fs::exists(Path(name)));
    fs::remove(Path(found));
  }

  fs::path dir_;
};

TEST_F(ProgramTest, NoArgumentsShowsUsageAndTouchesNothing) {
  Write("report.txt", "x");
  const ProcessResult result = Run({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "stempix erweitert den als ersten Parameter uebergebenen "
            "Dateinamen um das aktuelle Datum\r\n"
            "mit dem zweiten Parameter /time wird die Zeit noch "
            "hinzugefuegt\r\n"
            "Copyright (c) 2026 die Autoren von stempix\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"report.txt", "x"}}));
}

TEST_F(ProgramTest, InsertsTheStampBeforeTheExtension) {
  struct Case {
    std::string name, stem, extension;
  };
  std::vector<Case> cases = {
      {"report.txt", "report", ".txt"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"notes.txt.txt", "notes.txt", ".txt"},
      {"README", "README", ""},
      {".profile", "", ".profile"},
      {"with blank.txt", "with blank", ".txt"},
      {"-rf.txt", "-rf", ".txt"},
      // Windows drops the trailing dot of a name; both names stay as given.
      {"memo.", "memo", "."},
  };
  const std::vector<Case> posix_cases = {
      {"dir.d/letter", "dir.d/letter", ""},
      {"txt.txt/notes.txt", "txt.txt/notes", ".txt"},
      {"back\\slash.x:y", "back\\slash", ".x:y"},
      {"line\nbreak.txt", "line\nbreak", ".txt"},
      {"\xff\xfe\x80.\xe4", "\xff\xfe\x80", ".\xe4"},
  };
  if (!kWindows)
    cases.insert(cases.end(), posix_cases.begin(), posix_cases.end());
  for (const Case& c : cases)
    ExpectRenamed({c.name}, c.name, c.stem, c.extension, false);
}

TEST_F(ProgramTest, TimeOnlyAsTheOneSecondArgumentInAnyAsciiCase) {
  struct Case {
    std::vector<std::string> arguments;
    bool with_time;
  };
  const Case cases[] = {
      {{"a.txt", "/time"}, true},       {{"a.txt", "/TIME"}, true},
      {{"a.txt", "/tiMe"}, true},       {{"a.txt", "time"}, false},
      {{"a.txt", "/time "}, false},     {{"a.txt", "/times"}, false},
      {{"a.txt", ""}, false},           {{"a.txt", "/time", "x"}, false},
      {{"a.txt", "x", "/time"}, false},
  };
  for (const Case& c : cases)
    ExpectRenamed(c.arguments, "a.txt", "a", ".txt", c.with_time);
}

TEST_F(ProgramTest, RenamesADirectoryWithItsContent) {
  Write("logs.d/today.log", "entry");
  const std::time_t before = Now();
  EXPECT_EQ(Run({"logs.d"}).exit_code, 0);
  const std::time_t after = Now();
  const std::string found = FindStamped("logs", ".d", before, after, false);
  ASSERT_NE(found, "");
  EXPECT_EQ(Read(found + "/today.log"), "entry");
  EXPECT_FALSE(fs::exists(Path("logs.d")));
}

TEST_F(ProgramTest, MissingFileIsReportedAndNothingChanges) {
  Write("other.txt", "x");
  const ProcessResult result = Run({"missing.txt", "/time"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(
      result.err.starts_with("stempix: 'missing.txt' kann nicht in "
                             "'missing-"));
  EXPECT_TRUE(result.err.ends_with(
      ".txt' umbenannt werden: Datei oder Verzeichnis nicht gefunden" + kEnd))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"other.txt", "x"}}));
}

TEST_F(ProgramTest, NeverReplacesAFileThatHasTheNewName) {
  // A log renamed this morning, and a new log of the same name tonight. Near
  // midnight the first rename may land on the next day; then try again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Write("app.log", "morning");
    ASSERT_EQ(Run({"app.log"}).exit_code, 0);
    Write("app.log", "evening");
    const ProcessResult second = Run({"app.log"});
    const auto tree = Tree();
    if (tree.size() == 3) {  // the day changed in between
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      continue;
    }
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_NE(second.err.find("der neue Name ist bereits vergeben" + kEnd),
              std::string::npos)
        << second.err;
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.at("app.log"), "evening");
    EXPECT_EQ(tree.begin()->second, "morning");  // app-<stamp>.log
    return;
  }
  FAIL() << "the day changed twice";
}

TEST_F(ProgramTest, NamesWithoutAnEntryAreRefused) {
  Write("dir/file.txt", "x");
  std::vector<std::string> names = {"", ".", "/", "./", "dir/..//"};
  if (kWindows) names.insert(names.end(), {"\\", "dir\\..", ".\\", "C:\\"});
  for (const std::string& name : names) {
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2) << name;
    EXPECT_EQ(result.err, "stempix: '" + name +
                              "' endet nicht mit einem Datei- oder "
                              "Verzeichnisnamen" +
                              kEnd);
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"dir", "<dir>"},
                        {kWindows ? "dir\\file.txt" : "dir/file.txt", "x"}}));
}

TEST_F(ProgramTest, TrailingSeparatorsNameADirectory) {
  struct Case {
    std::string argument, directory, stem, extension;
  };
  std::vector<Case> cases = {
      {"reports.d/", "reports.d", "reports", ".d"},
      {"reports.d//", "reports.d", "reports", ".d"},
      {"sub/Mein Ordner/", "sub/Mein Ordner", "sub/Mein Ordner", ""},
  };
  if (kWindows) {
    cases.push_back({"Mein Ordner\\", "Mein Ordner", "Mein Ordner", ""});
    cases.push_back({".\\Berichte\\", "Berichte", "Berichte", ""});
    cases.push_back({"reports.d\\/", "reports.d", "reports", ".d"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Write(c.directory + "/inside", "inside");
    const std::time_t before = Now();
    const ProcessResult result = Run({c.argument});
    const std::time_t after = Now();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    const std::string found =
        FindStamped(c.stem, c.extension, before, after, false);
    ASSERT_NE(found, "");
    EXPECT_TRUE(fs::is_directory(Path(found)));
    EXPECT_EQ(Read(found + "/inside"), "inside");
    EXPECT_FALSE(fs::exists(Path(c.directory)));
    fs::remove_all(Path(found));
  }

  // A trailing separator still means a directory: a file stays as it is.
  fs::remove(Path("sub"));
  Write("notes.txt", "notes");
  std::vector<std::string> names = {"notes.txt/"};
  if (kWindows) names.push_back("notes.txt\\");
  for (const std::string& name : names) {
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "stempix: '" + name +
                              "' ist kein Verzeichnis; nichts umbenannt" +
                              kEnd);
  }
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
}

TEST_F(ProgramTest, OutputFailuresAreReportedOnStandardError) {
  std::vector<StdoutMode> modes = {StdoutMode::kClosed,
                                   StdoutMode::kBrokenPipe};
  if (!kWindows) {
    modes.push_back(StdoutMode::kFull);
    modes.push_back(StdoutMode::kOverLimit);
  }
  for (const StdoutMode mode : modes) {
    const ProcessResult result = Run({}, mode);
    EXPECT_EQ(result.exit_code, 1) << static_cast<int>(mode);
    EXPECT_TRUE(result.err.starts_with(
        "stempix: Schreiben auf die Standardausgabe fehlgeschlagen: "))
        << result.err;
  }
}

TEST_F(ProgramTest, AnOutputThatTakesNothingEndsTheRun) {
  const std::time_t before = Now();
  const ProcessResult result = Run({}, StdoutMode::kStalled);
  EXPECT_LE(Now() - before, 10);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "stempix: Schreiben auf die Standardausgabe fehlgeschlagen: die "
            "Ausgabe nimmt nichts an" +
                kEnd);
}

TEST_F(ProgramTest, ConcurrentRunsNeverLoseOrReplaceAFile) {
  // Eight runs race for each of eight files, half of them with the time; for
  // every other file the dated name is taken already.
  constexpr int kFiles = 8;
  constexpr int kRunsPerFile = 8;
  // An emulated PC, where each start of the program takes most of a second,
  // may ask for fewer rounds.
  int rounds = 20;
  if (const char* asked = std::getenv("STEMPIX_CONCURRENT_ROUNDS"))
    rounds = std::atoi(asked);
  ASSERT_GT(rounds, 0);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::time_t now = Now();
    const std::string today = *StampsBetween(now, now, false).begin();
    std::multiset<std::string> contents;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> names;
    for (int f = 0; f < kFiles; ++f) {
      std::string stem = "s";
      stem += std::to_string(f);
      names.push_back(stem + ".log");
      Write(stem + ".log", stem + " original");
      contents.insert(stem + " original");
      if (f % 2 == 1) {
        Write(stem + today + ".log", stem + " renamed before");
        contents.insert(stem + " renamed before");
      }
    }
    for (int r = 0; r < kRunsPerFile; ++r) {
      for (int f = 0; f < kFiles; ++f) {
        runs.push_back({names[f]});
        if (r % 2 == 1) runs.back().push_back("/time");
      }
    }

    const std::vector<ProcessResult> results = RunConcurrently(runs, Here());

    std::multiset<std::string> after;
    for (const auto& [name, content] : Tree()) after.insert(content);
    EXPECT_EQ(after, contents);
    int renamed[kFiles] = {};
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const ProcessResult& result = results[i];
      if (result.exit_code == 0) {
        EXPECT_EQ(result.err, "");
        ++renamed[i % kFiles];
      } else {
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.starts_with("stempix: '" + runs[i][0] +
                                           "' kann nicht in "))
            << result.err;
      }
    }
    for (int f = 0; f < kFiles; ++f) EXPECT_EQ(renamed[f], 1) << "file " << f;
  }
}

#ifdef _WIN32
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
  ExpectRenamedBy([&] { return RunProgramRaw(" \"a b.txt\" /TiMe", Here()); },
                  "a b.txt", "a b", ".txt", true);
  ExpectRenamedBy([&] { return RunProgramRaw("   a\"b c\".txt\t", Here()); },
                  "ab c.txt", "ab c", ".txt", false);
  // A backslash before the closing quote is an ordinary byte: the argument
  // is the folder "sub dir\\", and /time stays the second argument.
  fs::create_directory(Path("sub dir"));
  const std::time_t before = Now();
  const ProcessResult result = RunProgramRaw(" \"sub dir\\\" /time", Here());
  const std::time_t after = Now();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string found = FindStamped("sub dir", "", before, after, true);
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
#else
TEST_F(ProgramTest, NameTooLongOnceStampedIsReported) {
  const std::string name = std::string(250, 'a') + ".txt";  // 254 bytes
  Write(name, "x");
  const ProcessResult result = Run({name, "/time"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Name zu lang\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{name, "x"}}));
}

TEST_F(ProgramTest, SymbolicLinksAreRenamedAsLinks) {
  Write("target.txt", "target");
  fs::create_symlink("target.txt", Path("live.txt"));
  fs::create_symlink("nowhere.txt", Path("dangling.txt"));
  const std::time_t before = Now();
  EXPECT_EQ(Run({"live.txt"}).exit_code, 0);
  EXPECT_EQ(Run({"dangling.txt"}).exit_code, 0);
  const std::time_t after = Now();
  int links = 0;
  for (const std::string& stamp : StampsBetween(before, after, false)) {
    if (fs::is_symlink(Path("live" + stamp + ".txt")) &&
        fs::read_symlink(Path("live" + stamp + ".txt")) == "target.txt")
      ++links;
    if (fs::is_symlink(Path("dangling" + stamp + ".txt")) &&
        fs::read_symlink(Path("dangling" + stamp + ".txt")) == "nowhere.txt")
      ++links;
  }
  EXPECT_EQ(links, 2);
  EXPECT_EQ(Read("target.txt"), "target");
  EXPECT_FALSE(fs::exists(Path("nowhere.txt")));
  EXPECT_FALSE(fs::is_symlink(Path("live.txt")));
}

TEST_F(ProgramTest, ReadOnlyDirectoryIsReportedAndNothingChanges) {
  // As root the permission would not count, so the run drops to "nobody".
  Write("locked/file.txt", "x");
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(Path("locked"),
                  fs::perms::owner_read | fs::perms::owner_exec |
                      fs::perms::others_read | fs::perms::others_exec);
  RunOptions options = Here();
  options.unprivileged = true;
  const ProcessResult result = RunProgram({"locked/file.txt"}, options);
  fs::permissions(Path("locked"), fs::perms::owner_all);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Zugriff verweigert\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"locked", "<dir>"}, {"locked/file.txt", "x"}}));
}

TEST_F(ProgramTest, OnAFuseFileSystemThatRefusesTheAtomicFlag) {
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 ||
      std::system("command -v bindfs >/dev/null") != 0)
    GTEST_SKIP() << "mounting bindfs needs root, /dev/fuse and bindfs";
  const fs::path lower = Path("lower"), mounted = Path("mnt");
  fs::create_directory(lower);
  fs::create_directory(mounted);
  if (std::system(("bindfs '" + lower.string() + "' '" + mounted.string() + "'")
                      .c_str()) != 0)
    GTEST_SKIP() << "bindfs could not mount here";
  struct Unmount {
    fs::path at;
    ~Unmount() { std::system(("umount '" + at.string() + "'").c_str()); }
  } unmount{mounted};
  // The flag is refused, so the program must take its fallback.
  std::ofstream(mounted / "probe") << "x";
  ASSERT_NE(renameat2(AT_FDCWD, (mounted / "probe").c_str(), AT_FDCWD,
                      (mounted / "probe2").c_str(), RENAME_NOREPLACE),
            0);
  ASSERT_EQ(errno, EINVAL);
  fs::remove(mounted / "probe");

  std::ofstream(mounted / "a.txt") << "first";
  fs::create_directories(mounted / "d.x" / "sub");
  RunOptions options = Here();
  options.directory = mounted.string();
  EXPECT_EQ(RunProgram({"a.txt"}, options).exit_code, 0);
  EXPECT_EQ(RunProgram({"d.x"}, options).exit_code, 0);
  std::ofstream(mounted / "a.txt") << "second";
  const ProcessResult taken = RunProgram({"a.txt"}, options);
  EXPECT_EQ(taken.exit_code, 2);
  EXPECT_TRUE(taken.err.ends_with("der neue Name ist bereits vergeben\n"))
      << taken.err;

  auto tree = Tree("lower");
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree["a.txt"], "second");
  for (const auto& [name, content] : tree) {
    if (name == "a.txt") continue;
    EXPECT_TRUE(content == "first"
                    ? IsDated(name, "a", ".txt")
                    : IsDated(name, "d", ".x") || IsDated(name, "d", ".x/sub"))
        << name;
  }
}

// Runs of the program under strace, which makes system calls fail or wait.
class FaultTest : public ProgramTest {
 protected:
  void SetUp() override {
    static const bool can_trace =
        std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    if (!can_trace)
      GTEST_SKIP() << "strace cannot trace here: not installed, or ptrace "
                      "is not allowed";
    ProgramTest::SetUp();
  }

  // A run in which each of |faults| holds for the system call it names. TZ
  // comes from the environment, so the program opens no time zone file and
  // each openat is its own.
  RunOptions Traced(const std::vector<std::string>& faults) const {
    RunOptions options = Here();
    options.tz = "UTC0";
    // LeakSanitizer cannot work under ptrace: the sanitizer build runs
    // without it here.
    options.wrapper = {"strace",    "-qq", "-o",
                       "/dev/null", "-E",  "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& fault : faults) {
      options.wrapper.push_back("-e");
      options.wrapper.push_back("inject=" + fault);
    }
    return options;
  }

  // Waits until the directory holds |count| entries.
  void AwaitEntries(std::size_t count) const {
    for (int i = 0; i < 10000; ++i) {
      if (static_cast<std::size_t>(std::distance(
              fs::directory_iterator(dir_), fs::directory_iterator())) >= count)
        return;
      usleep(1000);
    }
    ADD_FAILURE() << "the program never reserved the new name";
  }

  // The entry named |stem|, a date stamp and |extension|, or "".
  std::string FindDated(const std::string& stem,
                        const std::string& extension) const {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (IsDated(entry.path().filename().string(), stem, extension))
        return entry.path().filename().string();
    return "";
  }
};

// The file system refuses the atomic no-replace rename, as FUSE ones do.
constexpr const char* kNoFlag = "renameat2:error=EINVAL";

TEST_F(FaultTest, FallbackRenamesAndNeverReplaces) {
  Write("file.txt", "file");
  Write("dir.d/inside", "inside");
  EXPECT_EQ(RunProgram({"file.txt"}, Traced({kNoFlag})).exit_code, 0);
  EXPECT_EQ(RunProgram({"dir.d"}, Traced({kNoFlag})).exit_code, 0);
  const std::string file = FindDated("file", ".txt");
  const std::string dir = FindDated("dir", ".d");
  ASSERT_NE(file, "");
  ASSERT_NE(dir, "");
  EXPECT_EQ(Read(file), "file");
  EXPECT_EQ(Read(dir + "/inside"), "inside");
  EXPECT_EQ(Tree().size(), 3u);

  // Again, with both dated names taken: the new file and folder stay put.
  Write("file.txt", "new file");
  Write("dir.d/inside", "new inside");
  for (const std::string name : {"file.txt", "dir.d"}) {
    const ProcessResult result = RunProgram({name}, Traced({kNoFlag}));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {file, "file"},
                        {dir, "<dir>"},
                        {dir + "/inside", "inside"},
                        {"file.txt", "new file"},
                        {"dir.d", "<dir>"},
                        {"dir.d/inside", "new inside"}}));
}

TEST_F(FaultTest, AVersionSavedDuringTheFallbackIsMovedNotLost) {
  // The program pauses for a second once the new name is reserved (or a link
  // made); meanwhile an editor saves the file as editors do, by renaming a
  // new file over it.
  Write("notes.txt", "old");
  const ProcessResult result =
      RunProgramWhile({"notes.txt"},
                      Traced({kNoFlag, "rename:delay_enter=1000000",
                              "link:delay_exit=1000000"}),
                      [&] {
                        AwaitEntries(2);
                        Write("notes.tmp", "saved");
                        fs::rename(Path("notes.tmp"), Path("notes.txt"));
                      });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string dated = FindDated("notes", ".txt");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{dated, "saved"}}));
}

TEST_F(FaultTest, WhatAppearsUnderTheNewNameDuringTheFallbackStays) {
  // Another process renames its own file or folder onto the new name just
  // after the program has reserved it.
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "file");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    Write(directory ? "mine.d/f" : "mine.d", "mine");
    Write(directory ? "theirs/f" : "theirs", "theirs");
    const ProcessResult result = RunProgramWhile(
        {"mine.d"},
        Traced(
            {kNoFlag, "openat:delay_exit=500000", "mkdir:delay_exit=500000"}),
        [&] {
          AwaitEntries(3);
          fs::rename(Path("theirs"), Path(FindDated("mine", ".d")));
        });
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
    const std::string dated = FindDated("mine", ".d");
    const std::string inside = directory ? "/f" : "";
    EXPECT_EQ(Read("mine.d" + inside), "mine");
    EXPECT_EQ(Read(dated + inside), "theirs");
    EXPECT_EQ(Tree().size(), directory ? 4u : 2u);
  }
}

TEST_F(FaultTest, ADoubleFaultSaysWhatIsLeft) {
  Write("a.txt", "mine");
  const ProcessResult result = RunProgram(
      {"a.txt"}, Traced({kNoFlag, "rename:error=EIO", "unlink:error=EBUSY"}));
  EXPECT_EQ(result.exit_code, 2);
  const std::string dated = FindDated("a", ".txt");
  EXPECT_EQ(result.err, "stempix: 'a.txt' kann nicht in '" + dated +
                            "' umbenannt werden: Ein-/Ausgabefehler; 'a.txt' "
                            "ist unveraendert, aber der leere Platzhalter '" +
                            dated +
                            "' liess sich nicht entfernen: wird gerade "
                            "benutzt\n");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"},
                                                        {dated, ""}}));
}

TEST_F(FaultTest, ReasonsOfFailedRenames) {
  const struct {
    std::vector<std::string> faults;
    std::string reason;
  } cases[] = {
      {{"renameat2:error=EXDEV"},
       "alter und neuer Name liegen auf verschiedenen Dateisystemen"},
      {{"renameat2:error=EIO"}, "Ein-/Ausgabefehler"},
      {{"renameat2:error=ELOOP"}, "zu viele Ebenen symbolischer Links"},
      {{"renameat2:error=EAGAIN"}, "voruebergehend nicht moeglich"},
      {{"renameat2:error=ENOSYS", "rename:error=ENOSYS"},
       "vom Dateisystem nicht unterstuetzt"},
      {{"renameat2:error=EREMOTEIO"}, "Systemfehler 121 (EREMOTEIO)"},
  };
  Write("a.txt", "mine");
  for (const auto& c : cases) {
    const ProcessResult result = RunProgram({"a.txt"}, Traced(c.faults));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(" umbenannt werden: " + c.reason + "\n"))
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
  }
}

TEST_F(ProgramTest, StampFollowsTheLocalTimeZone) {
  // Fourteen hours ahead of UTC and eleven behind: the dates always differ.
  const char* outer = std::getenv("TZ");
  const std::string saved = outer ? outer : "";
  for (const std::string tz : {"XST-14", "YST+11", "NPT-5:45"}) {
    setenv("TZ", tz.c_str(), 1);
    tzset();
    ExpectRenamed({"zone.txt", "/time"}, "zone.txt", "zone", ".txt", true, tz);
  }
  if (outer)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
#endif

}  // namespace
