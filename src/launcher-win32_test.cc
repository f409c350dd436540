#include "launcher-win32.h"

#include <gtest/gtest.h>

TEST(LauncherTest, HandsOverTheArgumentsAsWritten) {
  const wchar_t* const program = L"C:\\Program Files\\stempix\\stempix.exe";
  struct Case {
    const wchar_t* own_line;
    const wchar_t* child_line;
  };
  const Case cases[] = {
      // As Explorer starts a verb: the launcher quoted, the file quoted.
      {L"\"C:\\Program Files\\stempix\\stempixw.exe\" \"C:\\a b\\x.txt\" /time",
       L"\"C:\\Program Files\\stempix\\stempix.exe\" \"C:\\a b\\x.txt\" "
       L"/time"},
      // Unquoted, and the separators kept as they were.
      {L"stempixw.exe  x.txt\t/time",
       L"\"C:\\Program Files\\stempix\\stempix.exe\"  x.txt\t/time"},
      // The arguments right after the closing quote.
      {L"\"stempixw.exe\"\"a b.txt\"",
       L"\"C:\\Program Files\\stempix\\stempix.exe\"\"a b.txt\""},
      // A backslash-quote and a lone quote stay for stempix to read.
      {L"stempixw \"a\\\"b.txt\" \"c",
       L"\"C:\\Program Files\\stempix\\stempix.exe\" \"a\\\"b.txt\" \"c"},
      // No arguments: stempix shows its usage.
      {L"stempixw.exe", L"\"C:\\Program Files\\stempix\\stempix.exe\""},
      {L"", L"\"C:\\Program Files\\stempix\\stempix.exe\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChildCommandLine(c.own_line, program), c.child_line)
        << "own line: " << testing::PrintToString(std::wstring(c.own_line));
}

TEST(LauncherTest, ShowsWhatAFailedRunSaid) {
  EXPECT_EQ(FailureText(L"stempix: \"a.txt\" nicht gefunden\r\n", 2),
            L"stempix: \"a.txt\" nicht gefunden");
  EXPECT_EQ(FailureText(L"line one\r\nline two\n\n", 2),
            L"line one\r\nline two");
  EXPECT_EQ(FailureText(L"", 3221225477),
            L"stempix endete mit dem Status 3221225477, ohne eine Meldung.");
  EXPECT_EQ(FailureText(L"\r\n", 1),
            L"stempix endete mit dem Status 1, ohne eine Meldung.");
  EXPECT_EQ(StartFailureText(L"C:\\x\\stempix.exe",
                             L"Das System kann die Datei nicht finden.\r\n"),
            L"stempixw: C:\\x\\stempix.exe kann nicht gestartet werden: Das "
            L"System kann die Datei nicht finden");
}
