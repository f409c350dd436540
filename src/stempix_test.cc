// Runs the stempix executable on real files in a fresh temporary directory:
// what the program does on every platform.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_test.h"

namespace fs = std::filesystem;

namespace {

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
  };
  // A name that ends in a dot keeps it after the stamp; Windows drops it,
  // and the stamp ends the name.
  cases.push_back({"memo.", "memo", kWindows ? "" : "."});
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

TEST_F(ProgramTest, RenamesADirectoryWithItsContent) {
  Write("logs.d/today.log", "entry");
  EXPECT_EQ(Run({"logs.d"}).exit_code, 0);
  const std::string found = FindStamped("logs", ".d");
  ASSERT_NE(found, "");
  EXPECT_EQ(Read(found + "/today.log"), "entry");
  EXPECT_FALSE(fs::exists(Path("logs.d")));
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
      Empty();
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
    EXPECT_EQ(result.err, "stempix: " + kQuote + name + kQuote +
                              " endet nicht mit einem Datei- oder "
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
    const ProcessResult result = Run({c.argument});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    const std::string found = FindStamped(c.stem, c.extension);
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
    EXPECT_EQ(result.err, "stempix: " + kQuote + name + kQuote +
                              " ist kein Verzeichnis; nichts umbenannt" + kEnd);
  }
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
}

TEST_F(ProgramTest, ConcurrentRunsNeverLoseOrReplaceAFile) {
  // Eight runs race for each of eight files, half of them with the time; for
  // every other file the dated name is taken already.
  constexpr int kFiles = 8;
  constexpr int kRunsPerFile = 8;
  // How many rounds the faults need, measured: a rename that replaces fails
  // round 0 every time (3 of 3 runs). A check followed by a plain rename
  // never failed here (0 of 120 rounds): no two runs aim at one new name
  // from different entries, so that race is FaultTest's to show. Three
  // rounds keep a margin for a rename that lets two runs win. An emulated
  // PC, where each start of the program takes most of a second, may ask for
  // fewer.
  int rounds = 3;
  if (const char* asked = std::getenv("STEMPIX_CONCURRENT_ROUNDS"))
    rounds = std::atoi(asked);
  ASSERT_GT(rounds, 0);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Empty();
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
        EXPECT_TRUE(result.err.starts_with("stempix: " + kQuote + runs[i][0] +
                                           kQuote + " kann nicht in "))
            << result.err;
      }
    }
    for (int f = 0; f < kFiles; ++f) EXPECT_EQ(renamed[f], 1) << "file " << f;
  }
}

}  // namespace
