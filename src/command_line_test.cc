#include "command_line.h"

#include <gtest/gtest.h>

#include "raw_command_line.h"

using Arguments = std::vector<std::string>;

TEST(IsTimeOptionTest, AnyAsciiCaseOfExactlyTheOption) {
  for (const char* yes : {"/time", "/TIME", "/Time", "/tImE"})
    EXPECT_TRUE(IsTimeOption(yes)) << yes;
  for (const char* no : {"", "time", "-time", "/tim", "/times", " /time",
                         "/time ", "//time", "/t\xc4me", "/tIme\n"})
    EXPECT_FALSE(IsTimeOption(no)) << no;
}

// The arguments of |raw| as the Windows layer hands them over; on POSIX
// the shell has split them already, and each separator is one blank.
CommandLine LineOf(std::string_view raw) {
  CommandLine line;
  for (const auto& argument : SplitArguments(raw))
    line.push_back({.text = argument.text,
                    .separator = argument.separator,
                    .escaped_quote = argument.escaped_quote,
                    .before = argument.before});
  return line;
}

TEST(ReadCommandLineTest, TheNameTheOptionAndWhatIsPassedOver) {
  EXPECT_TRUE(std::holds_alternative<Usage>(
      ReadCommandLine(LineOf(""), kPosixNameRules)));
  struct Case {
    std::string_view line;
    std::string name;
    bool with_time, means_directory;
    Arguments ignored;
    std::vector<Passed> why = {};
  };
  const Case cases[] = {
      {"a.txt", "a.txt", false, false, {}},
      {"a.txt /TIME", "a.txt", true, false, {}},
      // After the name, the option counts only as the one and only second
      // argument.
      {"a.txt /time x",
       "a.txt",
       false,
       false,
       {"/time", "x"},
       {Passed::kOptionMisplaced, Passed::kOneFilePerRun}},
      {"a.txt x", "a.txt", false, false, {"x"}},
      {"a.txt b.txt c.txt", "a.txt", false, false, {"b.txt", "c.txt"}},
      {"a.txt -time",
       "a.txt",
       false,
       false,
       {"-time"},
       {Passed::kMisspeltOption}},
      {"a.txt --TIME \\time",
       "a.txt",
       false,
       false,
       {"--TIME", "\\time"},
       {Passed::kMisspeltOption, Passed::kMisspeltOption}},
      // Before the name, as a shortcut passes it, with the files appended.
      {"/time a.txt", "a.txt", true, false, {}},
      {"/Time \"C:\\w\\report.txt\"", "C:\\w\\report.txt", true, false, {}},
      {"/time a.txt b.txt", "a.txt", true, false, {"b.txt"}},
      {"/time a.txt /time",
       "a.txt",
       true,
       false,
       {"/time"},
       {Passed::kOptionMisplaced}},
      {"/time /time", "/time", true, false, {}},
      {"reports.d/", "reports.d/", false, true, {}},
      {"reports.d// /time", "reports.d//", true, true, {}},
      {"/", "/", false, true, {}},
      {"\"\" /time", "", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto reading = ReadCommandLine(LineOf(c.line), kPosixNameRules);
    const Request* request = std::get_if<Request>(&reading);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->name, c.name);
    EXPECT_EQ(request->with_time, c.with_time);
    EXPECT_EQ(request->means_directory, c.means_directory);
    Arguments ignored;
    std::vector<Passed> why;
    for (const IgnoredArgument& passed : request->ignored) {
      ignored.push_back(passed.argument.text);
      why.push_back(passed.why);
    }
    EXPECT_EQ(ignored, c.ignored);
    // Anything else is passed over as another name: one file per run.
    EXPECT_EQ(why, c.why.empty() ? std::vector<Passed>(c.ignored.size(),
                                                       Passed::kOneFilePerRun)
                                 : c.why);
  }
  // Windows' separators are its own.
  const auto windows = ReadCommandLine(LineOf("d.d\\"), kWindowsNameRules);
  EXPECT_TRUE(std::get<Request>(windows).means_directory);
  const auto posix = ReadCommandLine(LineOf("d.d\\"), kPosixNameRules);
  EXPECT_FALSE(std::get<Request>(posix).means_directory);
}

TEST(ReadCommandLineTest, RefusesWhatNamesNoEntryTheCallerMeant) {
  struct Case {
    CommandLine line;
    Refused why;
    std::string name;
  };
  const Argument lone{.text = "", .separator = "", .exact = false};
  const Case cases[] = {
      {LineOf("/time"), Refused::kMissingName, ""},
      {LineOf("/TIME "), Refused::kMissingName, ""},
      {LineOf("\"a\\\"b.txt\""), Refused::kEscapedQuote, "a\\b.txt"},
      {LineOf("/time \"a\\\" b.txt\""), Refused::kEscapedQuote, "a\\"},
      {LineOf("a\x01"
              "b.txt"),
       Refused::kControlSeparator, "a"},
      {LineOf("a\r\n"), Refused::kControlSeparator, "a"},
      {LineOf("a \x1f b"), Refused::kControlSeparator, "a"},
      // Before the name too, at the start of the line or after the option.
      {LineOf("\x01"
              "a.txt"),
       Refused::kControlBefore, "a.txt"},
      {LineOf(" \x1f a.txt /time"), Refused::kControlBefore, "a.txt"},
      {LineOf("/time\x07"
              "b.txt"),
       Refused::kControlBefore, "b.txt"},
      // A wildcard that no shell expanded, in the name or on its path.
      {LineOf("*.jpg"), Refused::kWildcard, "*.jpg"},
      {LineOf("/time \"C:\\Fotos\\Bild?.jpg\" x"), Refused::kWildcard,
       "C:\\Fotos\\Bild?.jpg"},
      {LineOf("C:\\*\\a.txt"), Refused::kWildcard, "C:\\*\\a.txt"},
      {LineOf("\\\\?\\C:\\*.jpg"), Refused::kWildcard, "\\\\?\\C:\\*.jpg"},
      // What cannot be carried refuses only where the run reads it.
      {{lone}, Refused::kInexact, ""},
      {{{.text = "a.txt", .separator = " "}, lone}, Refused::kInexact, ""},
      {{{.text = "/time", .separator = " "}, lone}, Refused::kInexact, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = ReadCommandLine(c.line, kWindowsNameRules);
    const Refusal* refusal = std::get_if<Refusal>(&reading);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->why, c.why);
    EXPECT_EQ(refusal->name, c.name);
  }
  // An ignored argument may hold anything.
  const CommandLine ignored{{.text = "a.txt", .separator = " "},
                            {.text = "x", .separator = " "},
                            lone};
  EXPECT_TRUE(std::holds_alternative<Request>(
      ReadCommandLine(ignored, kWindowsNameRules)));
  // Blanks and tabs separate as they always did.
  EXPECT_TRUE(std::holds_alternative<Request>(
      ReadCommandLine(LineOf("a.txt \t /time\t"), kWindowsNameRules)));
  // The ? of the \\?\ and \??\ forms is no wildcard, nor is that of a
  // request for help, which the run answers; and a POSIX shell expands
  // wildcards itself, so that one that reaches the run is part of a name.
  for (const std::string_view line :
       {"\\\\?\\C:\\a.txt", "\\??\\C:\\a.txt", "/?", "/time -?"})
    EXPECT_TRUE(std::holds_alternative<Request>(
        ReadCommandLine(LineOf(line), kWindowsNameRules)))
        << line;
  EXPECT_TRUE(std::holds_alternative<Request>(
      ReadCommandLine(LineOf("*.jpg"), kPosixNameRules)));
}

TEST(ReadCommandLineTest, JoinsOfANameSplitAtItsBlanks) {
  struct Case {
    std::string_view line;
    std::vector<std::string> joins;
  };
  const Case cases[] = {
      {"a.txt", {}},
      // The option is never part of a name: the common call costs nothing.
      {"a.txt /time", {}},
      {"/time a.txt", {}},
      {"Bericht 2024.txt", {"Bericht 2024.txt"}},
      {"Bericht 2024.txt /TIME", {"Bericht 2024.txt"}},
      {"/time Bericht 2024.txt", {"Bericht 2024.txt"}},
      {"a  b\tc", {"a  b", "a  b\tc"}},
      {"a /time c", {"a /time", "a /time c"}},
      // No split of a name gives an empty piece.
      {"a.txt \"\" b", {}},
      {"\"\" b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto reading = ReadCommandLine(LineOf(c.line), kPosixNameRules);
    EXPECT_EQ(std::get<Request>(reading).joins, c.joins);
  }
  // What could not be carried ends the joining.
  const CommandLine inexact{{.text = "a", .separator = " "},
                            {.text = "b", .separator = " "},
                            {.text = "", .separator = "", .exact = false}};
  EXPECT_EQ(std::get<Request>(ReadCommandLine(inexact, kPosixNameRules)).joins,
            (std::vector<std::string>{"a b"}));
  // Where trailing dots and blanks are dropped, "a.txt ." is a.txt itself.
  EXPECT_EQ(
      std::get<Request>(ReadCommandLine(LineOf("a.txt . b"), kWindowsNameRules))
          .joins,
      (std::vector<std::string>{"a.txt . b"}));
  EXPECT_EQ(
      std::get<Request>(ReadCommandLine(LineOf("a.txt . b"), kPosixNameRules))
          .joins,
      (std::vector<std::string>{"a.txt .", "a.txt . b"}));
}

TEST(JoinedAtBlanksTest, TheNameThatPiecesWereSplitFrom) {
  using Rest = std::optional<std::string>;
  const Rest no;
  struct Case {
    std::string_view entry;
    std::vector<std::string> pieces;
    Rest posix, windows;
  };
  const Case cases[] = {
      {"a  b.txt", {"a", "b.txt"}, "", ""},
      {"a \t b.txt", {"a", "b.txt"}, "", ""},
      {"a b.txt", {"dir/a", "b.txt"}, "", ""},
      {"a  b c", {"a", "b", "c", "/time"}, "", ""},
      // Fewer pieces than were given, as "extra" may really be extra.
      {"a  b", {"a", "b", "extra"}, "", ""},
      {"A  B.TXT", {"a", "b.txt"}, no, ""},
      {"a.txt", {"a.txt", "b"}, no, no},
      {"a.txt", {"a.txt"}, no, no},
      {"ab.txt", {"a", "b.txt"}, no, no},
      {"a  b.txt  ", {"a", "b.txt"}, no, no},
      {"a  b.txt", {"a", "b"}, no, no},
      // A piece with a folder in it: the entry may be a folder that the
      // name leads through, and then it ends at the separator.
      {"a  b", {"a", "x/b"}, no, no},
      {"Mein  Ordner", {"Mein", "Ordner\\Bericht.txt"}, no, "\\Bericht.txt"},
      {"Mein  Ordner",
       {"Mein", "Ordner/Bericht", "2024.txt"},
       "/Bericht 2024.txt",
       "/Bericht 2024.txt"},
      {"a  b  c", {"a", "b", "c/d"}, "/d", "/d"},
      {"a  bc", {"a", "b/c"}, no, no},
      {"a  b", {"a", "b:c\\d"}, no, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(JoinedAtBlanks(c.entry, c.pieces, kPosixNameRules), c.posix);
    EXPECT_EQ(JoinedAtBlanks(c.entry, c.pieces, kWindowsNameRules), c.windows);
  }
}

TEST(LooksLikeTest, MisspeltOptionsAndRequestsForHelp) {
  for (const char* yes : {"-time", "--TIME", "time", "\\time", "/Time"})
    EXPECT_TRUE(LooksLikeTimeOption(yes)) << yes;
  for (const char* no : {"-t", "times", "/time/", "a.txt", "---time"})
    EXPECT_FALSE(LooksLikeTimeOption(no)) << no;
  for (const char* yes : {"--help", "-h", "/?", "/help", "-?", "/HILFE"})
    EXPECT_TRUE(LooksLikeHelpRequest(yes)) << yes;
  for (const char* no : {"help", "h", "?", "--helpful", "/help.txt", ""})
    EXPECT_FALSE(LooksLikeHelpRequest(no)) << no;
}
