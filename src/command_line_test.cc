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
    EXPECT_EQ(SplitArguments(line.substr(ArgumentsStart(line))), c.arguments);
  }
  // The same rules in UTF-16, as Windows keeps the line.
  const std::wstring_view wide = L" \"a b\x0141.txt\" /time";
  EXPECT_EQ(SplitArguments(wide.substr(ArgumentsStart(wide))),
            (std::vector<std::wstring>{L"a b\x0141.txt", L"/time"}));
}

TEST(IsTimeOptionTest, AnyAsciiCaseOfExactlyTheOption) {
  for (const char* yes : {"/time", "/TIME", "/Time", "/tImE"})
    EXPECT_TRUE(IsTimeOption(yes)) << yes;
  for (const char* no : {"", "time", "-time", "/tim", "/times", " /time",
                         "/time ", "//time", "/t\xc4me", "/tIme\n"})
    EXPECT_FALSE(IsTimeOption(no)) << no;
}
