#include "termination-posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The handler that |signal_number| has now.
void (*HandlerOf(int signal_number))(int) {
  struct sigaction now = {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

void Untouched(int) {}

class TerminationTest : public testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    TerminationsDeferred::Forget();
    signal(GetParam(), SIG_DFL);
  }
};

TEST_P(TerminationTest, ASignalIsNotedAndTheHandlerBeforeComesBack) {
  signal(GetParam(), Untouched);
  {
    const TerminationsDeferred deferred;
    EXPECT_FALSE(TerminationsDeferred::Terminated());
    raise(GetParam());
    EXPECT_TRUE(TerminationsDeferred::Terminated());
  }
  EXPECT_EQ(HandlerOf(GetParam()), &Untouched);
}

TEST_P(TerminationTest, AnIgnoredSignalStaysIgnored) {
  signal(GetParam(), SIG_IGN);
  {
    const TerminationsDeferred deferred;
    EXPECT_EQ(HandlerOf(GetParam()), SIG_IGN);
    raise(GetParam());
    EXPECT_FALSE(TerminationsDeferred::Terminated());
  }
  EXPECT_EQ(HandlerOf(GetParam()), SIG_IGN);
}

TEST_P(TerminationTest, ANotedSignalEndsTheRunAtItsEndAForgottenOneDoesNot) {
  EXPECT_EXIT(
      {
        // EndIfTerminated must end the process whatever handler the
        // signal has by then.
        signal(GetParam(), Untouched);
        {
          const TerminationsDeferred deferred;
          raise(GetParam());
        }
        TerminationsDeferred::EndIfTerminated();
        exit(0);
      },
      testing::KilledBySignal(GetParam()), "");
  EXPECT_EXIT(
      {
        {
          const TerminationsDeferred deferred;
          raise(GetParam());
          TerminationsDeferred::Forget();
        }
        TerminationsDeferred::EndIfTerminated();
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
