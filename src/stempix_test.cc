// Runs the stempix executable on real files in a fresh temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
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

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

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

  fs::path Path(const std::string& name) const { return dir_ / name; }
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

  // Every entry under the directory, with the content of each file.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().lexically_relative(dir_).string();
      tree[name] = entry.is_regular_file() ? Read(name) : "<dir>";
    }
    return tree;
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
    const std::time_t before = std::time(nullptr);
    const ProcessResult result = run();
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    std::string found;
    for (const std::string& stamp : StampsBetween(before, after, with_time))
      if (fs::exists(Path(stem + stamp + extension)))
        found = stem + stamp + extension;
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
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(Run({"logs.d"}).exit_code, 0);
  const std::time_t after = std::time(nullptr);
  bool found = false;
  for (const std::string& stamp : StampsBetween(before, after, false))
    found = found || Read("logs" + stamp + ".d/today.log") == "entry";
  EXPECT_TRUE(found);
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
      ".txt' umbenannt werden: Datei oder Verzeichnis nicht gefunden\n"))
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
    EXPECT_NE(second.err.find("der neue Name ist bereits vergeben\n"),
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
  const std::string slash = kWindows ? "dir\\" : "dir/";
  for (const std::string& name : {std::string(""), slash, std::string(".")}) {
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2) << name;
    EXPECT_EQ(result.err, "stempix: '" + name +
                              "' endet nicht mit einem Datei- oder "
                              "Verzeichnisnamen\n");
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"dir", "<dir>"},
                        {kWindows ? "dir\\file.txt" : "dir/file.txt", "x"}}));
}

TEST_F(ProgramTest, OutputFailuresAreReportedOnStandardError) {
  std::vector<StdoutMode> modes = {StdoutMode::kClosed,
                                   StdoutMode::kBrokenPipe};
  if (!kWindows) modes.push_back(StdoutMode::kFull);
  for (const StdoutMode mode : modes) {
    const ProcessResult result = Run({}, mode);
    EXPECT_EQ(result.exit_code, 1) << static_cast<int>(mode);
    EXPECT_TRUE(result.err.starts_with(
        "stempix: Schreiben auf die Standardausgabe fehlgeschlagen: "))
        << result.err;
  }
}

TEST_F(ProgramTest, ConcurrentRunsNeverLoseOrReplaceAFile) {
  // Eight runs race for each of eight files, half of them with the time; for
  // every other file the dated name is taken already.
  constexpr int kFiles = 8;
  constexpr int kRunsPerFile = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::time_t now = std::time(nullptr);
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
  // is the folder "sub dir\", and /time stays the second argument.
  fs::create_directory(Path("sub dir"));
  const ProcessResult result = RunProgramRaw(" \"sub dir\\\" /time", Here());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "stempix: 'sub dir\\' endet nicht mit einem Datei- oder "
            "Verzeichnisnamen\n");
  EXPECT_TRUE(fs::is_directory(Path("sub dir")));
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
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(Run({"live.txt"}).exit_code, 0);
  EXPECT_EQ(Run({"dangling.txt"}).exit_code, 0);
  const std::time_t after = std::time(nullptr);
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
