// Runs the stempix executable on real files in a fresh temporary directory:
// what it takes from its arguments, and what it says of those it passes
// over or refuses, on every platform.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "program_test.h"

namespace {

// What a run says of the arguments that it passed over.
std::string Ignored(const std::string& what, const std::string& why) {
  return "stempix: " + what + " nicht beachtet; " + why + kEnd;
}
const std::string kOneFile = "stempix benennt je Aufruf eine Datei um";
const std::string kTimeWhere =
    "/time gilt nur direkt vor dem Namen oder als einziger Parameter nach ihm";
const std::string kTimeSpelling = "die Uhrzeit haengt nur die Option /time an";

// What a run says of a name that the shell split at its blanks.
std::string SplitUnquoted(const std::string& name) {
  return "stempix: " + kQuote + name + kQuote +
         " wurde ohne Anfuehrungszeichen in mehrere Parameter geteilt; Namen "
         "mit Leerzeichen in Anfuehrungszeichen setzen; nichts umbenannt" +
         kEnd;
}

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
    EXPECT_EQ(result.err, SplitUnquoted("Bericht 2024.txt"));
    EXPECT_EQ(Tree(),
              (std::map<std::string, std::string>{
                  {"Bericht", "other"}, {"Bericht 2024.txt", "meant"}}));
    Empty();
  }
  // A run of blanks in the name, which a shell or a script that rebuilt
  // the line (PowerShell, a batch file's %1 %2) made one, or a tab.
  std::vector<std::string> names = {"a  b.txt", "a \t b.txt"};
  if (kWindows) names.pop_back();  // no Windows name holds a tab
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Write("a", "other");
    Write(name, "meant");
    const ProcessResult result = Run({"a", "b.txt", "/time"});
    EXPECT_EQ(result.exit_code, 2);
    // The tab is shown escaped, so only the reason is compared here.
    EXPECT_TRUE(result.err.find(" wurde ohne Anfuehrungszeichen in mehrere "
                                "Parameter geteilt") != std::string::npos)
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a", "other"},
                                                          {name, "meant"}}));
    Empty();
  }
  Write("a", "other");
  Write("a  b.txt", "meant");
  EXPECT_EQ(Run({"a", "b.txt"}).err, SplitUnquoted("a  b.txt"));
  Empty();
  // A run of blanks in a folder that the name leads through: the file
  // "Mein" beside it is not the one meant.
  const std::string separator = kWindows ? "\\" : "/";
  Write("Mein", "other");
  Write("Mein  Ordner/Bericht.txt", "meant");
  EXPECT_EQ(Run({"Mein", "Ordner" + separator + "Bericht.txt"}).err,
            SplitUnquoted("Mein  Ordner" + separator + "Bericht.txt"));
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

}  // namespace
