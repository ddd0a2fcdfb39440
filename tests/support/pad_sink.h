// SPDX-License-Identifier: GPL-2.0-or-later
// What the gamepad tests share: an input sink that keeps every stick and button change it gets,
// and the keys a pad typed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/machine.h"

namespace slivo_test {

class PadSink final : public console::InputSink {
 public:
  std::vector<console::StickCounts> sticks;
  std::vector<std::pair<int, bool>> buttons;
  std::string keys;  // as typed, one after the other

  void keyTyped(std::string_view key) override { keys += key; }
  void stickMoved(const console::StickCounts& counts) override { sticks.push_back(counts); }
  void buttonChanged(int button, bool down) override { buttons.emplace_back(button, down); }
  void endRequested(console::EndKind, int, std::string) override {}

  void clear() {
    sticks.clear();
    buttons.clear();
    keys.clear();
  }
};

}  // namespace slivo_test
