// SPDX-License-Identifier: GPL-2.0-or-later
// Which button of a pad is which, for the drivers that see them by number or as bits: one table,
// so that every frontend reads a pad alike. Header-only, as gamepad_mapping.h.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "platform/shared/gamepad_mapping.h"

namespace platform {

// The buttons of PadState, in the order of the bits of a packed reading (the web page's): the face
// buttons south, east, west, north, the d-pad up, down, left, right, then Back and Start.
enum class PadButton : std::uint8_t {
  kSouth,
  kEast,
  kWest,
  kNorth,
  kUp,
  kDown,
  kLeft,
  kRight,
  kBack,
  kStart,
};
inline constexpr int kPadButtons = 10;

// The flag of `state` that holds `button`.
constexpr bool& padButton(PadState& state, PadButton button) {
  switch (button) {
    case PadButton::kSouth:
      return state.south;
    case PadButton::kEast:
      return state.east;
    case PadButton::kWest:
      return state.west;
    case PadButton::kNorth:
      return state.north;
    case PadButton::kUp:
      return state.up;
    case PadButton::kDown:
      return state.down;
    case PadButton::kLeft:
      return state.left;
    case PadButton::kRight:
      return state.right;
    case PadButton::kBack:
      return state.back;
    case PadButton::kStart:
      break;
  }
  return state.start;
}

// A pad read as its stick and its buttons packed as bits, bit n for PadButton n; higher bits are
// not read.
constexpr PadState padFromBits(int x, int y, std::uint32_t bits) {
  PadState state;
  state.x = x;
  state.y = y;
  for (int n = 0; n < kPadButtons; ++n)
    padButton(state, static_cast<PadButton>(n)) = (bits >> n & 1U) != 0;
  return state;
}

// The buttons of a joystick that cannot say what its buttons are, by their numbers: the first
// four in the usual south, east, west, north order, and Back and Start where the usual layout has
// them, after the two shoulder buttons. Its stick is axes 0 and 1.
inline constexpr std::array<std::pair<int, PadButton>, 6> kUnmappedJoystickButtons{{
    {0, PadButton::kSouth},
    {1, PadButton::kEast},
    {2, PadButton::kWest},
    {3, PadButton::kNorth},
    {6, PadButton::kBack},
    {7, PadButton::kStart},
}};

}  // namespace platform
