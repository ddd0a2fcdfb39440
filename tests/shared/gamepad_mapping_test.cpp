// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads as the game port's joysticks: the counts of a stick's travel, and whose buttons are
// whose.
#include "platform/shared/gamepad_mapping.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GamepadMapping, AxisCounts) {
  struct Case {
    int value;
    int count;
  };
  // The dead zone reads centred; half way out reads the game's turning points; the ends 0 and 255.
  const Case cases[] = {
      {0, 128},     {kDeadZone, 128}, {-kDeadZone, 128},    {kHalfTravel, 170}, {-kHalfTravel, 70},
      {32767, 255}, {-32768, 0},      {kDeadZone + 1, 128}, {24576, 213},       {-24576, 35},
  };
  for (const Case& c : cases)
    EXPECT_EQ(axisCount(c.value), c.count) << "axis " << c.value;
}

TEST(GamepadMapping, ButtonsAndSticksOfTwoPads) {
  // Latch order: A first, B first, A second, B second.
  struct Case {
    const char* what;
    PadState a;
    PadState b;
    std::array<bool, 4> down;
  };
  auto pad = [](bool south, bool east, bool west, bool north) {
    PadState p;
    p.south = south;
    p.east = east;
    p.west = west;
    p.north = north;
    return p;
  };
  const Case cases[] = {
      {"south is A first", pad(true, false, false, false), {}, {true, false, false, false}},
      {"west is B first", pad(false, false, true, false), {}, {false, true, false, false}},
      {"east is A second", pad(false, true, false, false), {}, {false, false, true, false}},
      {"north is B second", pad(false, false, false, true), {}, {false, false, false, true}},
      {"second pad south", {}, pad(true, false, false, false), {false, true, false, false}},
      {"second pad east", {}, pad(false, true, false, false), {false, false, false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(portReading(&c.a, &c.b).down, c.down) << c.what;

  PadState a;
  a.x = -32768;
  PadState b;
  b.right = true;  // the d-pad pushes the stick to its end
  EXPECT_EQ(portReading(&a, nullptr).counts, (console::StickCounts{0, 128, 128, 128}));
  EXPECT_EQ(portReading(&a, &b).counts, (console::StickCounts{0, 128, 255, 128}));
  EXPECT_EQ(portReading(nullptr, nullptr), PortReading{});
}

}  // namespace
}  // namespace platform
