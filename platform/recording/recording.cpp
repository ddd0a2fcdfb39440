// SPDX-License-Identifier: GPL-2.0-or-later
// Recording files: the events, the key escapes and the clock's text.
#include "platform/recording/recording.h"

#include <cassert>

#include "platform/shared/quoted_text.h"

namespace platform {

// Builds input events, hands them to a sink, and turns keys and clock times into the text of a
// recording. Each factory sets the frame, the kind and the fields that kind uses; the rest keep
// their defaults, so events built from the same input compare equal. deliver() picks the sink call
// by the kind. Key text is read back by unescapeKey, which stops at the first malformed byte or
// escape and returns nothing.
InputEvent InputEvent::key(std::int64_t frame, std::string_view text) {
  assert(text.size() == 1 || text.size() == 2);
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kKey;
  // Where asserts are compiled out, a longer text is cut to two bytes, so the copy below stays
  // inside keyBytes.
  event.keyLength = static_cast<std::uint8_t>(text.size() < 2 ? text.size() : 2);
  for (std::size_t i = 0; i < event.keyLength; ++i)
    event.keyBytes[i] = text[i];
  return event;
}

InputEvent InputEvent::stick(std::int64_t frame, const console::StickCounts& counts) {
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kStick;
  event.counts = counts;
  return event;
}

InputEvent InputEvent::buttonChange(std::int64_t frame, int button, bool down) {
  assert(button >= 1 && button <= console::kButtons);
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kButton;
  event.button = static_cast<std::uint8_t>(button);
  event.down = down;
  return event;
}

void deliver(const InputEvent& event, console::InputSink& sink) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      sink.keyTyped(event.keyText());
      break;
    case InputEvent::Kind::kStick:
      sink.stickMoved(event.counts);
      break;
    case InputEvent::Kind::kButton:
      sink.buttonChanged(event.button, event.down);
      break;
  }
}

std::string RecordingError::text() const {
  if (line <= 0) return what;
  return "line " + std::to_string(line) + ": " + what;
}

std::string escapeKey(std::string_view bytes) {
  // A scan code is no character: \x00\x48 for Up reads better than \x00H.
  const bool scanCode = bytes.size() == 2 && bytes[0] == '\0';
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '\\' && c != '#' && !scanCode) {
      out += c;
    } else {
      out += "\\x";
      appendHexByte(out, byte);
    }
  }
  return out;
}

std::optional<std::string> unescapeKey(std::string_view text, std::string& error) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c != '\\') {
      // Stricter than the escapes need: a raw space or control byte is refused, while a bare #
      // passes although escapeKey writes it as \x23.
      if (byte <= 0x20 || byte >= 0x7F) {
        error = "byte 0x";
        appendHexByte(error, byte);
        error += " in a key must be written \\x";
        appendHexByte(error, byte);
        return std::nullopt;
      }
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      error = "key escape cut short: " + quoted(text);
      return std::nullopt;
    }
    // Moves i onto the letter after the backslash, which is why the unknown-escape message starts
    // at i - 1.
    const char kind = text[++i];
    if (kind == 'r') {
      out += '\r';
    } else if (kind == 't') {
      out += '\t';
    } else if (kind == '\\') {
      out += '\\';
    } else if (kind == 'x') {
      // Both digits must exist: in \x4 i is 1 and the size 3, so it is cut short; \x48 has size 4
      // and passes.
      if (i + 2 >= text.size()) {
        error = "key escape cut short: " + quoted(text);
        return std::nullopt;
      }
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) {
        error = "bad key escape in " + quoted(text) + ", expected \\x and two hex digits";
        return std::nullopt;
      }
      out += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's own step then reaches the next character.
      i += 2;
    } else {
      error = "unknown key escape " + quoted(text.substr(i - 1, 2)) + " in " + quoted(text);
      return std::nullopt;
    }
  }
  return out;
}

std::string formatClock(console::TimeOfDay time) {
  assert(time.hundredths >= 0 && time.hundredths < 24LL * 60 * 60 * 100);
  const std::int64_t h = time.hundredths;
  // Hours, minutes, seconds and hundredths: 4710907 gives 13, 785 % 60 = 5, 47109 % 60 = 9 and 7,
  // written 13:05:09.07. The two-digit output below relies on the asserted range.
  const std::int64_t fields[4] = {h / 360000, h / 6000 % 60, h / 100 % 60, h % 100};
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += i == 3 ? '.' : ':';
    out += static_cast<char>('0' + fields[i] / 10);
    out += static_cast<char>('0' + fields[i] % 10);
  }
  return out;
}

}  // namespace platform
