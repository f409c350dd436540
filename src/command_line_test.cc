#include "command_line.h"

#include <gtest/gtest.h>

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, ArgumentsAfterTheProgramNameByWindowsRule) {
  struct Case {
    std::string line;
    Arguments arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"stempix", {}},
      {"stempix report.txt /time", {"report.txt", "/time"}},
      {"stempix \t a.txt\r\n b ", {"a.txt", "b"}},
      {"\"C:\\Program Files\\stempix.exe\" \"a b.txt\"", {"a b.txt"}},
      // The name ends at its closing quote, blank or not.
      {"\"prog\"\"a b.txt\"", {"a b.txt"}},
      {"\"prog\"x.txt /time", {"x.txt", "/time"}},
      // A line that starts with a blank has an empty program name.
      {" report.txt", {"report.txt"}},
      {"\treport.txt /TIME", {"report.txt", "/TIME"}},
      // Within the name, quotes do not count; only a blank or tab ends it.
      {"pro\"g x\" a.txt", {"x a.txt"}},
      {"\"unclosed name a.txt", {}},
      {"s \"C:\\My Files\\\" x", {"C:\\My Files\\", "x"}},
      {"s a\"b c\"d", {"ab cd"}},
      {"s \"\" /time", {"", "/time"}},
      {"s \"unclosed rest", {"unclosed rest"}},
      {"s *.txt ?", {"*.txt", "?"}},
      {"s \xe4\xfc.txt", {"\xe4\xfc.txt"}},
      {"s \"/time \"", {"/time "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string_view line = c.line;
    Arguments texts;
    for (const auto& argument :
         SplitArguments(line.substr(ArgumentsStart(line))))
      texts.push_back(argument.text);
    EXPECT_EQ(texts, c.arguments);
  }
  // The same rules in UTF-16, as Windows keeps the line.
  const std::wstring_view wide = L" \"a b\x0141.txt\" /time";
  const auto split = SplitArguments(wide.substr(ArgumentsStart(wide)));
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].text, L"a b\x0141.txt");
  EXPECT_EQ(split[1].text, L"/time");
}

TEST(CommandLineTest, SeparatorsAndBackslashQuotesAsTyped) {
  struct Case {
    std::string_view arguments;
    std::vector<std::string> separators;
    std::vector<bool> escaped_quotes;
  };
  const Case cases[] = {
      {"Bericht 2024.txt /time", {" ", " ", ""}, {false, false, false}},
      {"a  b\t\tc ", {"  ", "\t\t", " "}, {false, false, false}},
      // Other programs' quoting of the argument a"b.txt: here it would be
      // a\b.txt, a file in a folder.
      {"\"a\\\"b.txt\"", {""}, {true}},
      {"a\\\"b\" x", {" ", ""}, {true, false}},
      // A backslash before the quote that ends the argument is the folder's.
      {"\"a\\\" b.txt\"", {" ", ""}, {false, false}},
      {"\"C:\\Mein Ordner\\\" /time", {" ", ""}, {false, false}},
      {"\"C:\\Mein Ordner\\\"", {""}, {false}},
      {"C:\\dir\\\"", {""}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto split = SplitArguments(c.arguments);
    std::vector<std::string> separators;
    std::vector<bool> escaped_quotes;
    for (const auto& argument : split) {
      separators.push_back(argument.separator);
      escaped_quotes.push_back(argument.escaped_quote);
    }
    EXPECT_EQ(separators, c.separators);
    EXPECT_EQ(escaped_quotes, c.escaped_quotes);
  }
}

TEST(SplitNameCandidatesTest, TheFirstArgumentJoinedWithEachFurtherOne) {
  struct Case {
    CommandLine line;
    Arguments names;
  };
  const Case cases[] = {
      {{{"a.txt"}, {}, 1}, {}},
      // The option is never part of a name: the common call costs nothing.
      {{{"a.txt", "/time"}, {" "}, 2}, {}},
      {{{"Bericht", "2024.txt"}, {" "}, 2}, {"Bericht 2024.txt"}},
      {{{"Bericht", "2024.txt", "/TIME"}, {" ", " "}, 3}, {"Bericht 2024.txt"}},
      {{{"a", "b", "c"}, {"  ", "\t"}, 3}, {"a  b", "a  b\tc"}},
      {{{"a", "/time", "c"}, {" ", " "}, 3}, {"a /time", "a /time c"}},
      // What could not be carried ends the joining.
      {{{"a", "b", ""}, {" ", " "}, 2}, {"a b"}},
      {{{"a", ""}, {" "}, 1}, {}},
      // No split gives an empty piece.
      {{{"a.txt", "", "b"}, {" ", " "}, 3}, {}},
      {{{"", "b"}, {" "}, 2}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitNameCandidates(c.line, kPosixNameRules), c.names)
        << c.line.arguments[0];
  }
  // Where trailing dots and blanks are dropped, "a.txt ." is a.txt itself.
  const CommandLine dots{{"a.txt", ".", "b"}, {" ", " "}, 3};
  EXPECT_EQ(SplitNameCandidates(dots, kWindowsNameRules),
            (Arguments{"a.txt . b"}));
  EXPECT_EQ(SplitNameCandidates(dots, kPosixNameRules),
            (Arguments{"a.txt .", "a.txt . b"}));
}

TEST(IsTimeOptionTest, AnyAsciiCaseOfExactlyTheOption) {
  for (const char* yes : {"/time", "/TIME", "/Time", "/tImE"})
    EXPECT_TRUE(IsTimeOption(yes)) << yes;
  for (const char* no : {"", "time", "-time", "/tim", "/times", " /time",
                         "/time ", "//time", "/t\xc4me", "/tIme\n"})
    EXPECT_FALSE(IsTimeOption(no)) << no;
}

TEST(ReadRequestTest, TheNameTheOptionAndWhetherADirectoryIsMeant) {
  EXPECT_FALSE(ReadRequest({}, kPosixNameRules).has_value());
  struct Case {
    Arguments arguments;
    bool with_time, means_directory;
  };
  const Case cases[] = {
      {{"a.txt"}, false, false},
      {{"a.txt", "/TIME"}, true, false},
      // The option counts only as the one and only second argument.
      {{"a.txt", "/time", "x"}, false, false},
      {{"a.txt", "x"}, false, false},
      {{"reports.d/"}, false, true},
      {{"reports.d//", "/time"}, true, true},
      {{"/"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const std::optional<Request> request =
        ReadRequest(c.arguments, kPosixNameRules);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->name, c.arguments.front());
    EXPECT_EQ(request->with_time, c.with_time);
    EXPECT_EQ(request->means_directory, c.means_directory);
  }
  // Windows' separators are its own.
  EXPECT_TRUE(ReadRequest({"d.d\\"}, kWindowsNameRules)->means_directory);
  EXPECT_FALSE(ReadRequest({"d.d\\"}, kPosixNameRules)->means_directory);
  for (std::size_t count = 0; count < 5; ++count)
    EXPECT_EQ(UsedArguments(count), count == 2 ? 2u : count > 0 ? 1u : 0u);
}
