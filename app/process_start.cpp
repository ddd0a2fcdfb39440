// SPDX-License-Identifier: GPL-2.0-or-later
// The process-wide set-up of main.
#include "app/process_start.h"

#include <sys/resource.h>

#include <csignal>

namespace app {

bool prepareProcess(std::string& error) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  // Too small a stack would end the program with a segmentation fault and not a word.
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kStackNeededKiB * 1024) {
    error = "slivo: the stack limit is " + std::to_string(limit.rlim_cur / 1024) +
            " KiB; the program needs " + std::to_string(kStackNeededKiB) + " KiB (ulimit -s " +
            std::to_string(kStackNeededKiB) + ")";
    return false;
  }
  return true;
}

}  // namespace app
