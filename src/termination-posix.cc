#include "termination-posix.h"

#include <iterator>

namespace {

volatile sig_atomic_t termination_signal = 0;

void NoteTermination(int signal_number) { termination_signal = signal_number; }

}  // namespace

TerminationsDeferred::TerminationsDeferred() {
  struct sigaction noted = {};
  noted.sa_handler = NoteTermination;
  sigemptyset(&noted.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN)
      sigaction(kSignals[i], &noted, nullptr);
  }
}

TerminationsDeferred::~TerminationsDeferred() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &saved_[i], nullptr);
}

bool TerminationsDeferred::Terminated() { return termination_signal != 0; }

void TerminationsDeferred::Forget() { termination_signal = 0; }

void TerminationsDeferred::EndIfTerminated() {
  if (termination_signal == 0) return;
  signal(termination_signal, SIG_DFL);
  raise(termination_signal);
}
