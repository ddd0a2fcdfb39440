// SPDX-License-Identifier: GPL-2.0-or-later
// A disk that fails as a full disk does once its room is used up, behind the recording file's own
// buffering.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/replay/flushed_lines.h"

namespace slivo_test {

// A disk with room for `room` bytes: a flush that would pass it fails as a full disk does, and
// keeps nothing of what it was to write (as the recording file cuts off a line written in part).
class FullDisk final : public platform::FlushedLines {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {}
  std::string written;

 protected:
  bool writeOut(std::string_view text) override {
    if (written.size() + text.size() > room_) {
      errno = ENOSPC;
      return false;
    }
    written += text;
    return true;
  }

 private:
  std::size_t room_;
};

}  // namespace slivo_test
