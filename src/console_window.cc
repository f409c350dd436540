#include "console_window.h"

bool WindowClosesWithTheRun(const ConsoleFacts& facts) {
  return facts.processes == 1 && facts.input_is_console &&
         facts.errors_to_console && facts.window_shown &&
         facts.started_by_explorer;
}
