// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the end signals: every signal whose default action ends the process is caught and
// remembered while an EndSignals lives, SIGPIPE is ignored, and all is handed back afterwards.
#include "platform/shared/end_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::EndSignals;

// Every signal whose default action ends the process without a core dump.
std::vector<int> terminatingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    signals.push_back(s);
  return signals;
}

int gWakes = 0;
void countWake() {
  ++gWakes;
}

TEST(EndSignals, CatchesEverySignalThatWouldEndTheProgram) {
  for (int s : terminatingSignals()) {
    SCOPED_TRACE(strsignal(s));
    gWakes = 0;
    EndSignals signals(countWake);
    ASSERT_EQ(EndSignals::received(), 0);
    std::raise(s);
    EXPECT_EQ(EndSignals::received(), s);
    EXPECT_EQ(gWakes, 1);
    // The first one counts.
    std::raise(SIGUSR2 == s ? SIGUSR1 : SIGUSR2);
    EXPECT_EQ(EndSignals::received(), s);
  }
}

TEST(EndSignals, IgnoresSigpipeSoThatTheWriteFails) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  {
    EndSignals signals;
    std::raise(SIGPIPE);
    const char byte = 0;
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(EndSignals::received(), 0);
  }
  close(ends[1]);
}

// The dispositions found are handed back, and one found ignored stays so meanwhile.
TEST(EndSignals, HandsBackWhatItFound) {
  auto disposition = [](int s) {
    struct sigaction found {};
    sigaction(s, nullptr, &found);
    return found.sa_handler;
  };
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGRTMIN, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  {
    EndSignals signals;
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    EXPECT_NE(disposition(SIGRTMIN), SIG_DFL);
    EXPECT_EQ(disposition(SIGPIPE), SIG_IGN);
    std::raise(SIGHUP);
    EXPECT_EQ(EndSignals::received(), 0);
  }
  EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
  EXPECT_EQ(disposition(SIGRTMIN), SIG_DFL);
  EXPECT_EQ(disposition(SIGPIPE), SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
