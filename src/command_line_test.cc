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
