// SPDX-License-Identifier: GPL-2.0-or-later
// A long generated recording: random steering keys (which also restart each game over), or with
// `joystick` random stick positions and button presses, for benchmarks and soak runs.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace slivo_test {

inline std::string generatedRecording(long long frames, unsigned seed, bool joystick) {
  std::mt19937 random(seed);
  std::string out = "slivo-recording 1\nclock 10:07:45.20\n";
  out += joystick ? "key 0 Y\nkey 0 \\r\n" : "key 0 N\nkey 0 \\r\n";
  const char* keys[] = {"F", "G", "H"};
  for (long long frame = 1; frame <= frames; frame += 1 + static_cast<long long>(random() % 6)) {
    const std::string f = std::to_string(frame);
    if (joystick) {
      out += "stick " + f + " " + std::to_string(random() % 256) + " 128 128 128\n";
      // Keys still end each game over (the wait loop reads keys under joystick control too).
      if (random() % 4 == 0) out += "key " + f + " G\n";
      if (random() % 8 == 0) {
        const std::string button = std::to_string(1 + random() % 4);
        out += "button " + f + " " + button + " 1\n";
        out += "button " + std::to_string(frame + 1) + " " + button + " 0\n";
      }
    } else {
      out += "key " + f + " " + keys[random() % 3] + "\n";
    }
  }
  out += "end " + std::to_string(frames) + "\n";
  return out;
}

}  // namespace slivo_test
