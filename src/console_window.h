// Whether the run's console window closes as soon as the run ends.
#ifndef STEMPIX_CONSOLE_WINDOW_H_
#define STEMPIX_CONSOLE_WINDOW_H_

#include "console_facts.h"

// True when the run has a console window of its own that a user sees and
// that closes when the run ends, and a person started it from Explorer:
// a double-click, a file dropped on the program, Send To. A run from cmd,
// PowerShell or a batch file shares its console with them; one whose input
// or output is redirected, that runs hidden, or that another program
// started and may be waiting for, has nobody to wait for.
bool WindowClosesWithTheRun(const ConsoleFacts& facts);

#endif  // STEMPIX_CONSOLE_WINDOW_H_
