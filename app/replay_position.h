// SPDX-License-Identifier: GPL-2.0-or-later
// A place in a replay as the command line names it (--at, --from, --to).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {

// For now a frame number: frame 0 is the page at start-up, frame N the page once control reading
// N has been played.
struct ReplayPosition {
  std::int64_t frame = 0;
  friend bool operator==(const ReplayPosition&, const ReplayPosition&) = default;
};

// Nothing for text that names no place. Digits only, no sign, below the recording's frame limit.
std::optional<ReplayPosition> parsePosition(std::string_view text);

// What --help and the refusals say a position is.
inline constexpr const char* kPositionForms = "a frame number";

}  // namespace app
