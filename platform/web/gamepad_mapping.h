// How a standard-layout gamepad becomes the PC game port's two joysticks.
#pragma once

#include <array>
#include <cstdint>

#include "console/machine.h"

namespace platform::web {

// An axis of the Gamepad API, -1 (left, up) .. 1 (right, down). Within the dead zone a stick at
// rest reads as centred, 128; outside it the travel is spread over the counts 0..255.
inline constexpr double kDeadZone = 0.2;

constexpr std::uint8_t countForAxis(double position) {
  if (position > -kDeadZone && position < kDeadZone) return 128;
  if (position <= -1.0) return 0;
  if (position >= 1.0) return 255;
  return static_cast<std::uint8_t>((position + 1.0) * 127.5 + 0.5);
}

// The left stick is joystick A, the right stick joystick B.
constexpr console::StickCounts countsForSticks(double leftX,
                                               double leftY,
                                               double rightX,
                                               double rightY) {
  return {countForAxis(leftX), countForAxis(leftY), countForAxis(rightX), countForAxis(rightY)};
}

// The face buttons in the order of the Gamepad API's standard layout (south, east, west, north)
// as game port buttons: south A first, east A second, west B first, north B second.
inline constexpr std::array<int, 4> kPortButtonOfFaceButton = {1, 3, 2, 4};

}  // namespace platform::web
