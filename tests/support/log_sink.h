// SPDX-License-Identifier: GPL-2.0-or-later
// An input sink that logs every call as a line, in the recording's own notation: "key \x00\x48",
// "stick 1 2 3 4", "button 2 1", "end stop 3 message".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/machine.h"
#include "platform/recording/recording.h"

namespace slivo_test {

class LogSink final : public console::InputSink {
 public:
  void keyTyped(std::string_view keyText) override {
    log.push_back("key " + platform::escapeKey(keyText));
  }
  void stickMoved(const console::StickCounts& c) override {
    log.push_back("stick " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                  std::to_string(c[2]) + " " + std::to_string(c[3]));
  }
  void buttonChanged(int button, bool down) override {
    log.push_back("button " + std::to_string(button) + (down ? " 1" : " 0"));
  }
  void endRequested(console::EndKind kind, int status, std::string message) override {
    log.push_back(std::string("end ") + (kind == console::EndKind::kStop ? "stop " : "quit ") +
                  std::to_string(status) + (message.empty() ? "" : " " + message));
  }
  // The log so far, emptied.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
};

}  // namespace slivo_test
