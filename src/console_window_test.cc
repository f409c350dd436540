#include "console_window.h"

#include <gtest/gtest.h>

TEST(WindowClosesWithTheRunTest, OnlyALoneVisibleConsoleStartedByExplorer) {
  struct Case {
    const char* caller;
    ConsoleFacts facts;
    bool waits;
  };
  const Case cases[] = {
      {"double-click, dropped file, Send To",
       {1, true, true, true, true},
       true},
      {"cmd, PowerShell, a batch file", {2, true, true, true, true}, false},
      {"Windows Terminal with its shell", {3, true, true, true, true}, false},
      {"no console: a GUI caller, POSIX", {0, false, false, false}, false},
      {"input redirected (< file, a pipe)",
       {1, false, true, true, true},
       false},
      {"errors redirected (2> file)", {1, true, false, true, true}, false},
      {"hidden: a script's helper, a background task, a service",
       {1, true, true, false, true},
       false},
      // A window of its own that another program started and may wait for:
      // start /min /wait, Start-Process -Wait, a script's Run with waiting,
      // RunWait, pythonw, a scheduled task run while the user is logged on.
      {"started and waited for by another program",
       {1, true, true, true, false},
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowClosesWithTheRun(c.facts), c.waits) << c.caller;
}
