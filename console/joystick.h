// SPDX-License-Identifier: GPL-2.0-or-later
// The game port's two joysticks: axis counts, the four buttons, their latches and the sampler.
#pragma once

#include <array>
#include <optional>

#include "console/machine.h"

namespace console {

class Joystick {
 public:
  // What the port would measure now; before any stick is seen no axis answers.
  void setPort(const StickCounts& counts) { port_ = counts; }
  void setButton(int button, bool down) { down_[static_cast<std::size_t>(button - 1)] = down; }

  // Measures all four axes: an axis that answers gives its count, one that does not keeps the count
  // it had. Returns joystick A's x count.
  int measure() {
    if (port_) counts_ = *port_;
    return counts_[0];
  }
  int storedCount(int axis) const { return counts_[static_cast<std::size_t>(axis)]; }

  void enableSampler() { samplerOn_ = true; }
  bool samplerOn() const { return samplerOn_; }
  // One tick of the sampler: latch every button that is down and not yet latched.
  void sample() {
    if (!samplerOn_) return;
    for (std::size_t i = 0; i < kButtons; ++i)
      latched_[i] = latched_[i] || down_[i];
  }
  // index 0..3 in latch order (A first, B first, A second, B second).
  bool takeLatch(int index) {
    bool was = latched_[static_cast<std::size_t>(index)];
    latched_[static_cast<std::size_t>(index)] = false;
    return was;
  }
  bool isDown(int index) const { return down_[static_cast<std::size_t>(index)]; }

 private:
  std::optional<StickCounts> port_;
  StickCounts counts_{};
  std::array<bool, kButtons> down_{};
  std::array<bool, kButtons> latched_{};
  bool samplerOn_ = false;
};

}  // namespace console
