// Runs the stempix executable on real files in a fresh temporary directory:
// what it writes (the usage, its messages) and what it does when it cannot
// write, on every platform.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program_test.h"
#include "texts.h"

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

TEST_F(ProgramTest, MessagesEscapeWhatShowsNothing) {
  const struct {
    const char* what;
    std::string name, on_windows, on_posix;
  } cases[] = {
      // As the Unicode data has them.
      {"a soft hyphen, a combining grapheme joiner, a Hangul filler, a "
       "variation selector, a tag letter, an inhibit-swapping format control "
       "and the Mongolian vowel separator",
       "a\xc2\xad\xcd\x8f\xe3\x85\xa4\xef\xb8\x8f\xf3\xa0\x81\x81"
       "\xe2\x81\xaa\xe1\xa0\x8e.txt",
       "\"a<U+00AD><U+034F><U+3164><U+FE0F><U+E0041><U+206A><U+180E>.txt\"",
       "'a'$'\\302\\255\\315\\217\\343\\205\\244\\357\\270\\217"
       "\\363\\240\\201\\201\\342\\201\\252\\341\\240\\216''.txt'"},
      // A blank that is not U+0020 would make the name seem to hold an
      // ordinary one.
      {"a no-break space, an em space, a narrow no-break space, an "
       "ideographic space and the braille blank, beside an ordinary blank",
       "a\xc2\xa0"
       "b\xe2\x80\x83"
       "c\xe2\x80\xaf"
       "d\xe3\x80\x80"
       "e\xe2\xa0\x80 f.txt",
       "\"a<U+00A0>b<U+2003>c<U+202F>d<U+3000>e<U+2800> f.txt\"",
       "'a'$'\\302\\240''b'$'\\342\\200\\203''c'$'\\342\\200\\257''d'"
       "$'\\343\\200\\200''e'$'\\342\\240\\200'' f.txt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = Run({c.name});
    EXPECT_EQ(result.exit_code, 2);
    const std::string& quoted = kWindows ? c.on_windows : c.on_posix;
    EXPECT_TRUE(result.err.starts_with("stempix: " + quoted + " kann nicht"))
        << result.err;
  }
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

}  // namespace
