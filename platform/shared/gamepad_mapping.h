// SPDX-License-Identifier: GPL-2.0-or-later
// How gamepads become the PC game port's two joysticks, the same in every frontend: the first pad
// is joystick A (its west and north buttons are B's), a second pad joystick B.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "console/machine.h"

namespace platform {

// What one pad shows, in the standard layout. Axes in the units of a 16-bit stick:
// -32768 (left, up) .. 32767 (right, down).
struct PadState {
  int x = 0;
  int y = 0;
  bool south = false;
  bool east = false;
  bool west = false;
  bool north = false;
  bool up = false;  // the d-pad
  bool down = false;
  bool left = false;
  bool right = false;
  // The menu buttons (Back is Select on some pads): the game port has none, but they answer the
  // question at the start (question_pad.h).
  bool start = false;
  bool back = false;
  friend bool operator==(const PadState&, const PadState&) = default;
};

inline constexpr int kFullTravel = 32768;
inline constexpr int kDeadZone = 8000;
inline constexpr int kHalfTravel = kFullTravel / 2;

// One axis as a count 0..255: 128 inside the dead zone, 0 and 255 at the ends, and linear on
// each side of the half-way marks, which measure 70 and 170: the game turns below 70 and above 170,
// so the skier turns once the stick is past half way, on either side alike.
constexpr std::uint8_t axisCount(int value) {
  const int travel = std::min(value < 0 ? -value : value, kFullTravel);
  if (travel <= kDeadZone) return 128;
  const double halfCount = value < 0 ? 70.0 : 170.0;
  const double endCount = value < 0 ? 0.0 : 255.0;
  const double count =
      travel <= kHalfTravel
          ? 128.0 + (halfCount - 128.0) * (travel - kDeadZone) / (kHalfTravel - kDeadZone)
          : halfCount +
                (endCount - halfCount) * (travel - kHalfTravel) / (kFullTravel - kHalfTravel);
  return static_cast<std::uint8_t>(std::clamp(count + 0.5, 0.0, 255.0));
}

// A d-pad direction held pushes its axis to the end.
constexpr int withPad(int axis, bool lower, bool higher) {
  if (lower && !higher) return -kFullTravel;
  if (higher && !lower) return kFullTravel - 1;
  return axis;
}

// What the game port reads with up to two pads; a joystick without a pad stands centred with its
// buttons up. Buttons in the order of the latches: A first, B first, A second, B second.
struct PortReading {
  console::StickCounts counts{128, 128, 128, 128};
  std::array<bool, console::kButtons> down{};
  friend bool operator==(const PortReading&, const PortReading&) = default;
};

constexpr PortReading portReading(const PadState* a, const PadState* b) {
  PortReading reading;
  if (a != nullptr) {
    reading.counts[0] = axisCount(withPad(a->x, a->left, a->right));
    reading.counts[1] = axisCount(withPad(a->y, a->up, a->down));
    reading.down = {a->south, a->west, a->east, a->north};
  }
  if (b != nullptr) {
    reading.counts[2] = axisCount(withPad(b->x, b->left, b->right));
    reading.counts[3] = axisCount(withPad(b->y, b->up, b->down));
    reading.down[1] = reading.down[1] || b->south;
    reading.down[3] = reading.down[3] || b->east;
  }
  return reading;
}

}  // namespace platform
