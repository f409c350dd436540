#include "console_window.h"

#include <gtest/gtest.h>

TEST(WindowClosesWithTheRunTest, OnlyALoneVisibleConsoleThatIsInputAndOutput) {
  struct Case {
    const char* caller;
    ConsoleFacts facts;
    bool waits;
  };
  const Case cases[] = {
      {"double-click, dropped file, Send To", {1, true, true, true}, true},
      {"cmd, PowerShell, a batch file", {2, true, true, true}, false},
      {"Windows Terminal with its shell", {3, true, true, true}, false},
      {"no console: a GUI caller, POSIX", {0, false, false, false}, false},
      {"input redirected (< file, a pipe)", {1, false, true, true}, false},
      {"errors redirected (2> file)", {1, true, false, true}, false},
      {"hidden: a script's helper, a background task, a service",
       {1, true, true, false},
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowClosesWithTheRun(c.facts), c.waits) << c.caller;
}
