// Runs the stempix executable on real files in a fresh temporary directory:
// what the program does on every platform.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_test.h"
#include "texts.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProgramTest, NoArgumentsShowsUsageAndTouchesNothing) {
  Write("report.txt", "x");
  const ProcessResult result = Run({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "stempix erweitert den als ersten Parameter uebergebenen "
            "Dateinamen um das aktuelle Datum\r\n"
            "mit dem zweiten Parameter /time wird die Zeit noch "
            "hinzugefuegt\r\n" +
                std::string(kCopyrightLine));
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

// What a run says of the arguments that it passed over.
std::string Ignored(const std::string& what, const std::string& why) {
  return "stempix: " + what + " nicht beachtet; " + why + kEnd;
}
const std::string kOneFile = "stempix benennt je Aufruf eine Datei um";
const std::string kTimeWhere =
    "/time gilt nur direkt vor dem Namen oder als einziger Parameter nach ihm";
const std::string kTimeSpelling = "die Uhrzeit haengt nur die Option /time an";

TEST_F(ProgramTest, TimeOnlyAsTheOneSecondArgumentInAnyAsciiCase) {
  struct Case {
    std::vector<std::string> arguments;
    bool with_time;
    std::string err;
  };
  const std::string q = kQuote;
  const Case cases[] = {
      {{"a.txt", "/time"}, true, ""},
      {{"a.txt", "/TIME"}, true, ""},
      {{"a.txt", "/tiMe"}, true, ""},
      {{"a.txt", "time"}, false, Ignored(q + "time" + q, kTimeSpelling)},
      {{"a.txt", "-time"}, false, Ignored(q + "-time" + q, kTimeSpelling)},
      {{"a.txt", "/time "}, false, Ignored(q + "/time " + q, kOneFile)},
      {{"a.txt", "/times"}, false, Ignored(q + "/times" + q, kOneFile)},
      {{"a.txt", ""}, false, Ignored(q + q, kOneFile)},
      {{"a.txt", "/time", "x"},
       false,
       Ignored(q + "/time" + q + " und 1 weiterer Parameter",
               kOneFile + "; " + kTimeWhere)},
      {{"a.txt", "x", "/time"},
       false,
       Ignored(q + "x" + q + " und 1 weiterer Parameter",
               kOneFile + "; " + kTimeWhere)},
      // Before the name, as a shortcut whose target ends in /time passes
      // it (Send To appends the file).
      {{"/time", "a.txt"}, true, ""},
      {{"/TIME", "a.txt", "x"}, true, Ignored(q + "x" + q, kOneFile)},
  };
  for (const Case& c : cases)
    ExpectRenamed(c.arguments, "a.txt", "a", ".txt", c.with_time, c.err);
  // The option alone names nothing, not even an entry "time" at the root.
  Write("a.txt", "x");
  const ProcessResult alone = Run({"/time"});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_EQ(alone.err,
            "stempix: nach /time fehlt der Dateiname; nichts umbenannt" + kEnd);
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "x"}}));
}

TEST_F(ProgramTest, ANameSplitAtItsBlanksIsRefused) {
  // An unquoted "Bericht 2024.txt" reaches the program as two or more
  // arguments; renaming "Bericht" would touch another file than the one
  // meant.
  const std::vector<std::vector<std::string>> calls = {
      {"Bericht", "2024.txt"},
      {"Bericht", "2024.txt", "/time"},
      {"Bericht", "2024.txt", "x", "y"},
  };
  for (const auto& arguments : calls) {
    SCOPED_TRACE(arguments.size());
    Write("Bericht", "other");
    Write("Bericht 2024.txt", "meant");
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "stempix: " + kQuote + "Bericht 2024.txt" + kQuote +
                              " wurde ohne Anfuehrungszeichen in mehrere "
                              "Parameter geteilt; Namen mit Leerzeichen in "
                              "Anfuehrungszeichen setzen; nichts umbenannt" +
                              kEnd);
    EXPECT_EQ(Tree(),
              (std::map<std::string, std::string>{
                  {"Bericht", "other"}, {"Bericht 2024.txt", "meant"}}));
    Empty();
  }
  // A run of blanks in the name, which a shell or a script that rebuilt
  // the line (PowerShell, a batch file's %1 %2) made one, or a tab.
  std::vector<std::string> names = {"a  b.txt", "a \t b.txt"};
#ifdef _WIN32
  names.pop_back();  // no Windows name holds a tab
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Write("a", "other");
    Write(name, "meant");
    const ProcessResult result = Run({"a", "b.txt", "/time"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.find(" wurde ohne Anfuehrungszeichen in mehrere "
                                "Parameter geteilt") != std::string::npos)
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a", "other"},
                                                          {name, "meant"}}));
    Empty();
  }
  Write("a", "other");
  Write("a  b.txt", "meant");
  EXPECT_EQ(Run({"a", "b.txt"}).err,
            "stempix: " + kQuote + "a  b.txt" + kQuote +
                " wurde ohne Anfuehrungszeichen in mehrere Parameter geteilt; "
                "Namen mit Leerzeichen in Anfuehrungszeichen setzen; nichts "
                "umbenannt" +
                kEnd);
  Empty();
  // A run of blanks in a folder that the name leads through: the file
  // "Mein" beside it is not the one meant.
  const std::string separator = kWindows ? "\\" : "/";
  Write("Mein", "other");
  Write("Mein  Ordner/Bericht.txt", "meant");
  EXPECT_EQ(Run({"Mein", "Ordner" + separator + "Bericht.txt"}).err,
            "stempix: " + kQuote + "Mein  Ordner" + separator + "Bericht.txt" +
                kQuote +
                " wurde ohne Anfuehrungszeichen in mehrere Parameter geteilt; "
                "Namen mit Leerzeichen in Anfuehrungszeichen setzen; nichts "
                "umbenannt" +
                kEnd);
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{
                {"Mein", "other"},
                {"Mein  Ordner", "<dir>"},
                {"Mein  Ordner" + separator + "Bericht.txt", "meant"}}));
  Empty();
  // Where no such name exists, further arguments are passed over as ever,
  // and named.
  ExpectRenamed({"a.txt", "extra"}, "a.txt", "a", ".txt", false,
                Ignored(kQuote + "extra" + kQuote, kOneFile));
  ExpectRenamed({"a.txt", "b", "/time"}, "a.txt", "a", ".txt", false,
                Ignored(kQuote + "b" + kQuote + " und 1 weiterer Parameter",
                        kOneFile + "; " + kTimeWhere));
}

TEST_F(ProgramTest, ArgumentsPassedOverAreNamedOnStandardError) {
  // A wildcard or find's "{} +" hands over many files: one is renamed,
  // the others stay, and the run says so, also where the first one fails.
  Write("b.jpg", "b");
  Write("c.jpg", "c");
  ExpectRenamed({"a.jpg", "b.jpg", "c.jpg"}, "a.jpg", "a", ".jpg", false,
                Ignored(kQuote + "b.jpg" + kQuote + " und 1 weiterer Parameter",
                        kOneFile));
  const ProcessResult failed = Run({"missing.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(failed.exit_code, 2);
  EXPECT_TRUE(failed.err.ends_with(
      "umbenannt werden: Datei oder Verzeichnis nicht gefunden" + kEnd +
      Ignored(kQuote + "b.jpg" + kQuote + " und 1 weiterer Parameter",
              kOneFile)))
      << failed.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"b.jpg", "b"},
                                                        {"c.jpg", "c"}}));
}

TEST_F(ProgramTest, ARequestForHelpThatNamesNothingGetsAHint) {
  for (const std::string name : {"--help", "-h", "/?", "/help"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Run({name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2)
        << result.err;
    EXPECT_TRUE(result.err.ends_with(
        kQuote + name + kQuote +
        " ist keine Option von stempix; ohne Parameter aufgerufen zeigt "
        "stempix, wie es aufgerufen wird" +
        kEnd))
        << result.err;
  }
  // A file of that name is renamed as any other.
  ExpectRenamed({"-h"}, "-h", "-h", "", false);
}

TEST_F(ProgramTest, MessagesEscapeWhatShowsNothing) {
  // A soft hyphen, a combining grapheme joiner, a Hangul filler, a
  // variation selector, a tag letter, an inhibit-swapping format control and
  // the Mongolian vowel separator, as the Unicode data has them.
  const std::string name =
      "a\xc2\xad\xcd\x8f\xe3\x85\xa4\xef\xb8\x8f\xf3\xa0\x81\x81"
      "\xe2\x81\xaa\xe1\xa0\x8e.txt";
  const ProcessResult result = Run({name});
  EXPECT_EQ(result.exit_code, 2);
  const std::string quoted =
      kWindows ? "\"a<U+00AD><U+034F><U+3164><U+FE0F><U+E0041><U+206A>"
                 "<U+180E>.txt\""
               : "'a'$'\\302\\255\\315\\217\\343\\205\\244\\357\\270\\217"
                 "\\363\\240\\201\\201\\342\\201\\252\\341\\240\\216''.txt'";
  EXPECT_TRUE(result.err.starts_with("stempix: " + quoted + " kann nicht"))
      << result.err;

  // A blank that is not U+0020 would make the name seem to hold an ordinary
  // one: a no-break space, an em space, a narrow no-break space, an
  // ideographic space and the braille blank, beside an ordinary blank.
  const std::string blanks =
      "a\xc2\xa0"
      "b\xe2\x80\x83"
      "c\xe2\x80\xaf"
      "d\xe3\x80\x80"
      "e\xe2\xa0\x80 f.txt";
  const ProcessResult blank = Run({blanks});
  EXPECT_EQ(blank.exit_code, 2);
  const std::string shown =
      kWindows ? "\"a<U+00A0>b<U+2003>c<U+202F>d<U+3000>e<U+2800> f.txt\""
               : "'a'$'\\302\\240''b'$'\\342\\200\\203''c'$'\\342\\200\\257''d'"
                 "$'\\343\\200\\200''e'$'\\342\\240\\200'' f.txt'";
  EXPECT_TRUE(blank.err.starts_with("stempix: " + shown + " kann nicht"))
      << blank.err;
}

TEST_F(ProgramTest, RenamesADirectoryWithItsContent) {
  Write("logs.d/today.log", "entry");
  EXPECT_EQ(Run({"logs.d"}).exit_code, 0);
  const std::string found = FindStamped("logs", ".d");
  ASSERT_NE(found, "");
  EXPECT_EQ(Read(found + "/today.log"), "entry");
  EXPECT_FALSE(fs::exists(Path("logs.d")));
}

TEST_F(ProgramTest, MissingFileIsReportedAndNothingChanges) {
  Write("other.txt", "x");
  const ProcessResult result = Run({"missing.txt", "/time"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("stempix: " + kQuote + "missing.txt" +
                                     kQuote + " kann nicht in " + kQuote +
                                     "missing-"));
  EXPECT_TRUE(result.err.ends_with(
      ".txt" + kQuote +
      " umbenannt werden: Datei oder Verzeichnis nicht gefunden" + kEnd))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"other.txt", "x"}}));
}

TEST_F(ProgramTest, AMissingNameSaysWhatLooksTheSameInTheOtherNormalForm) {
  // "é" composed (NFC, as typed on most systems) and decomposed (NFD, e and
  // a combining accent, as macOS writes names) look the same.
  const std::string composed = "caf\xc3\xa9.txt";
  const std::string decomposed = "cafe\xcc\x81.txt";
  for (const auto& [on_disk, typed] :
       {std::pair{decomposed, composed}, std::pair{composed, decomposed}}) {
    SCOPED_TRACE(typed);
    Write(on_disk, "x");
    const ProcessResult result = Run({typed});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(
        " umbenannt werden: Datei oder Verzeichnis nicht gefunden; es gibt "
        "aber " +
        kQuote + on_disk + kQuote +
        ", das gleich aussieht, in der anderen Unicode-Normalform (NFC/NFD)" +
        kEnd))
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{on_disk, "x"}}));
    Empty();
  }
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
  // The run ends by itself after its wait for the output instead of waiting
  // for ever. The bound lies well beyond that wait and beyond what a run
  // that writes the same usage takes here: starting the program takes
  // seconds on a loaded emulated PC, and a run beside busy emulated PCs
  // under nice has taken 10 s where the usual run took half a second.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  EXPECT_EQ(Run({}).exit_code, 0);
  const Clock::duration usual = Clock::now() - started;
  const Clock::time_point before = Clock::now();
  const ProcessResult result = Run({}, StdoutMode::kStalled);
  EXPECT_LE(Clock::now() - before, 2 * usual + std::chrono::seconds(30));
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
