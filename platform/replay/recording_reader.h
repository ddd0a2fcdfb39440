// Reading recording files: a whole text, a stream or a file, checked line by line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replay/recording.h"

namespace platform {

// More than this is refused rather than read: no run of the game comes near it.
inline constexpr std::size_t kMaxRecordingBytes = 64u << 20;

// Parses a whole recording; on failure returns nothing and fills `error`.
std::optional<Recording> parseRecording(std::string_view text, RecordingError& error);
// Reads at most kMaxRecordingBytes from the stream and parses them.
std::optional<Recording> parseRecording(std::istream& in, RecordingError& error);
// Reads the file at `path`; an unreadable file is an error of line 0 naming the reason.
std::optional<Recording> loadRecording(const std::string& path, RecordingError& error);

}  // namespace platform
