// SPDX-License-Identifier: GPL-2.0-or-later
// The random numbers: a 24-bit linear congruential sequence, bit-exact as the game draws them.
#pragma once

#include <cstdint>

namespace console {

class RandomNumbers {
 public:
  // s becomes (214013 s + 1744579) mod 2^24; the result s / 2^24 is exact in single precision.
  float next() {
    state_ = (214013u * state_ + 1744579u) & 0xFFFFFFu;
    return static_cast<float>(state_) / 16777216.0f;
  }
  // Replaces bits 8..23 by n taken as an unsigned 16-bit value and keeps bits 0..7.
  void seed(int n) { state_ = (static_cast<std::uint32_t>(n) & 0xFFFFu) * 256u + (state_ & 0xFFu); }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 5;
};

}  // namespace console
