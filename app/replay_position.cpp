// SPDX-License-Identifier: GPL-2.0-or-later
// The one reading of a replay position, for every option that takes one.
#include "app/replay_position.h"

#include "platform/recording/recording_reader.h"

namespace app {

std::optional<ReplayPosition> parsePosition(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t frame = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    frame = frame * 10 + (c - '0');
    if (frame > platform::kMaxRecordingFrame) return std::nullopt;
  }
  return ReplayPosition{frame};
}

}  // namespace app
