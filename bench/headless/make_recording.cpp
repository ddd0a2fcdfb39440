// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a long generated recording to stdout, for benchmarks and soak runs.
//
//   slivo_make_recording FRAMES [SEED] [--joystick] > FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/exit_status.h"
#include "tests/support/generated_recording.h"

int main(int argc, char** argv) {
  long long frames = argc > 1 ? std::atoll(argv[1]) : 0;
  unsigned seed = 1;
  bool joystick = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--joystick") == 0) {
      joystick = true;
    } else {
      seed = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (frames <= 0) {
    std::fprintf(stderr, "usage: slivo_make_recording FRAMES [SEED] [--joystick]\n");
    return console::kExitRefused;
  }
  const std::string text = slivo_test::generatedRecording(frames, seed, joystick);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
