// SPDX-License-Identifier: GPL-2.0-or-later
// Which button of a pad is which: the bits of a packed reading, and the numbers of a joystick that
// cannot say.
#include "platform/shared/pad_buttons.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

PadState only(bool PadState::*flag) {
  PadState state;
  state.*flag = true;
  return state;
}

// Each bit alone presses its button and nothing else; the bits past Start, the stick's values and
// a reading with every bit set come through as they are.
TEST(PadButtons, BitsOfAPackedReading) {
  struct Case {
    std::uint32_t bits;
    PadState expected;
  };
  PadState all;
  all.south = all.east = all.west = all.north = true;
  all.up = all.down = all.left = all.right = true;
  all.back = all.start = true;
  const Case cases[] = {
      {0, {}},
      {1U << 0, only(&PadState::south)},
      {1U << 1, only(&PadState::east)},
      {1U << 2, only(&PadState::west)},
      {1U << 3, only(&PadState::north)},
      {1U << 4, only(&PadState::up)},
      {1U << 5, only(&PadState::down)},
      {1U << 6, only(&PadState::left)},
      {1U << 7, only(&PadState::right)},
      {1U << 8, only(&PadState::back)},
      {1U << 9, only(&PadState::start)},
      {1U << 10, {}},
      {0xFFFFFFFFU, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(padFromBits(0, 0, c.bits), c.expected);
  }
  PadState moved;
  moved.x = -32768;
  moved.y = 32767;
  EXPECT_EQ(padFromBits(-32768, 32767, 0), moved);
}

// The same button has the same place whichever way a driver names it: as a bit, a PadButton, or a
// number of a joystick without a button map.
TEST(PadButtons, NumbersOfAJoystickThatCannotSay) {
  struct Case {
    int number;
    bool PadState::*flag;
  };
  const Case cases[] = {
      {0, &PadState::south}, {1, &PadState::east}, {2, &PadState::west},
      {3, &PadState::north}, {6, &PadState::back}, {7, &PadState::start},
  };
  ASSERT_EQ(std::size(kUnmappedJoystickButtons), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].number);
    const auto [number, button] = kUnmappedJoystickButtons[i];
    EXPECT_EQ(number, cases[i].number);
    PadState state;
    padButton(state, button) = true;
    EXPECT_EQ(state, only(cases[i].flag));
    EXPECT_EQ(padFromBits(0, 0, 1U << static_cast<int>(button)), only(cases[i].flag));
  }
}

}  // namespace
}  // namespace platform
