// The signals by which a user ends a run (Ctrl-C, kill, a closed terminal),
// held back while a rename cleans up after itself.
#ifndef STEMPIX_TERMINATION_POSIX_H_
#define STEMPIX_TERMINATION_POSIX_H_

#include <signal.h>

#include <iterator>

// While one lives, SIGINT, SIGTERM and SIGHUP are noted instead of ending
// the process, and a system call that one interrupts returns (EINTR), so
// that the rename can take back what it made; EndIfTerminated then ends the
// process by the signal, after the report. A signal that the
// process ignores stays ignored. At most one lives at a time.
class TerminationsDeferred {
 public:
  TerminationsDeferred();
  ~TerminationsDeferred();
  TerminationsDeferred(const TerminationsDeferred&) = delete;
  TerminationsDeferred& operator=(const TerminationsDeferred&) = delete;

  // True once a termination signal came.
  static bool Terminated();
  // Forgets a signal that came: once the file is renamed, it comes too late
  // to stop the run.
  static void Forget();
  // Ends the process by the termination signal that came, with the
  // signal's default action, as if it had not been held back; returns when
  // none came, or one came and was forgotten.
  static void EndIfTerminated();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[std::size(kSignals)];
};

#endif  // STEMPIX_TERMINATION_POSIX_H_
