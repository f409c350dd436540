#include "raw_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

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
      // Theirs of a"b and a" b.txt: the line ends inside an open quote.
      {"a\\\"b", {""}, {true}},
      {"\"a\\\" b.txt\"", {" ", ""}, {true, false}},
      {"x \"a\\\" b.txt\" /time", {" ", " ", ""}, {false, true, false}},
      // A backslash before the quote that ends the argument is the folder's.
      {"\"C:\\Mein Ordner\\\" /time", {" ", ""}, {false, false}},
      {"\"C:\\Mein Ordner\\\"", {""}, {false}},
      {"\"C:\\A B\\\" \"c d\"", {" ", ""}, {false, false}},
      {"C:\\dir\\\"", {""}, {false}},
      // cmd's own way of quoting part of a path: a quote that opens after a
      // backslash, closed again.
      {".\\\"Mein Ordner\"\\x.txt", {""}, {false}},
      {"C:\\\"Program Files\"\\a\\x.txt /time", {" ", ""}, {false, false}},
      {"a\\\"b\" x", {" ", ""}, {false, false}},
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

}  // namespace
