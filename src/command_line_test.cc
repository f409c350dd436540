#include "command_line.h"

#include <gtest/gtest.h>

using Arguments = std::vector<std::string>;

TEST(SplitCommandLineTest, Cases) {
  struct Case {
    std::string line;
    Arguments arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"stempix", {"stempix"}},
      {"stempix report.txt /time", {"stempix", "report.txt", "/time"}},
      {" stempix \t a.txt\r\n b ", {"stempix", "a.txt", "b"}},
      {"\"C:\\Program Files\\stempix.exe\" \"a b.txt\"",
       {"C:\\Program Files\\stempix.exe", "a b.txt"}},
      {"s \"C:\\My Files\\\" x", {"s", "C:\\My Files\\", "x"}},
      {"s a\"b c\"d", {"s", "ab cd"}},
      {"s \"\" /time", {"s", "", "/time"}},
      {"s \"unclosed rest", {"s", "unclosed rest"}},
      {"s *.txt ?", {"s", "*.txt", "?"}},
      {"s \xe4\xfc.txt", {"s", "\xe4\xfc.txt"}},
      {"s \"/time \"", {"s", "/time "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
  }
}

TEST(IsTimeOptionTest, AnyAsciiCaseOfExactlyTheOption) {
  for (const char* yes : {"/time", "/TIME", "/Time", "/tImE"})
    EXPECT_TRUE(IsTimeOption(yes)) << yes;
  for (const char* no : {"", "time", "-time", "/tim", "/times", " /time",
                         "/time ", "//time", "/t\xc4me", "/tIme\n"})
    EXPECT_FALSE(IsTimeOption(no)) << no;
}
