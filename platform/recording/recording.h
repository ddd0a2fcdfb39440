// SPDX-License-Identifier: GPL-2.0-or-later
// Recording files, version 1: the input events of a run with their frames, and their text.
//
// A recording is a text file, one record a line:
//   slivo-recording 1 | clock HH:MM:SS.hh | speed F | keys modern | key F TEXT |
//   stick F AX AY BX BY | button F N 0/1 | check F HASH | end F
// `#` starts a comment. The reader (recording_reader.h) and the writer (recording_writer.h) go
// through InputEvent, and replay and
// recording deliver events through deliver(), so that what is written is what is played back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"
#include "console/pace.h"

namespace platform {

// One input event as an InputSink receives it, with the frame it belongs to: it takes effect just
// before control reading `frame` (frame 0: before the first one, while the line editor waits).
struct InputEvent {
  enum class Kind : std::uint8_t { kKey, kStick, kButton };

  std::int64_t frame = 0;
  Kind kind = Kind::kKey;
  std::uint8_t keyLength = 0;      // kKey: 1 or 2
  std::array<char, 2> keyBytes{};  // kKey: one character, or 0 and a scan code
  console::StickCounts counts{};   // kStick
  std::uint8_t button = 0;         // kButton: 1..4
  bool down = false;               // kButton

  // `text` is 1 or 2 bytes, as pollKey returns a key.
  static InputEvent key(std::int64_t frame, std::string_view text);
  static InputEvent stick(std::int64_t frame, const console::StickCounts& counts);
  // `button` is 1..4.
  static InputEvent buttonChange(std::int64_t frame, int button, bool down);

  std::string_view keyText() const { return {keyBytes.data(), keyLength}; }
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Hands one event to the sink: the one path by which recorded and replayed input arrive.
void deliver(const InputEvent& event, console::InputSink& sink);

// After frames 1..frame have been played, the page hashed to `hash` (see page_hash.h).
struct CheckPoint {
  std::int64_t frame = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const CheckPoint&, const CheckPoint&) = default;
};

// What is wrong with a recording, and where. `line` is 1-based; 0 when the file as a whole is at
// fault (it cannot be opened or read).
struct RecordingError {
  std::int64_t line = 0;
  std::string what;
  // "line N: what", or just `what` when line is 0.
  std::string text() const;
};

// A key's text as the file writes it: printable ASCII as it is, everything else (space, backslash,
// control codes, bytes above 126) as \xHH; `#` too, as \x23, since it would start a comment. Both
// bytes of a scan-code key are written \xHH (Up is \x00\x48).
std::string escapeKey(std::string_view bytes);
// The inverse; also accepts \r, \t and \\. Nothing, with `error` set, for a malformed text.
std::optional<std::string> unescapeKey(std::string_view text, std::string& error);

// "HH:MM:SS.hh" of a time of day (0 <= hundredths < one day).
std::string formatClock(console::TimeOfDay time);

}  // namespace platform
