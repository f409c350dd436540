// What the system says of the console that the run writes to: a plain type
// that the system layer hands over.
#ifndef STEMPIX_CONSOLE_FACTS_H_
#define STEMPIX_CONSOLE_FACTS_H_

struct ConsoleFacts {
  // How many processes share the console, this one included; 0 when the
  // run has no console (POSIX terminals are not counted).
  unsigned processes = 0;
  // Standard input is that console, so a key can be read from it.
  bool input_is_console = false;
  // Standard error is that console, so what the run says shows there.
  bool errors_to_console = false;
  // The console's window is shown where a user sees it: not started
  // hidden, as scripts start helpers, nor in the session of services and of
  // the scheduled tasks that run whether anyone is logged on or not.
  bool window_shown = false;
  // The desktop's Explorer started the run: a person double-clicked the
  // program, dropped a file on it or chose it under Send To. Other callers
  // (start /wait, Start-Process -Wait, a script's Run, a scheduled task)
  // may wait for the run to end, with nobody at the window.
  bool started_by_explorer = false;
};

// How long a window that would close with the run stays open for a key at
// most; then it closes all the same, so that no caller that was taken for
// a person hangs.
inline constexpr int kKeyWaitSeconds = 120;

#endif  // STEMPIX_CONSOLE_FACTS_H_
