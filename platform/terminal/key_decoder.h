// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the bytes a terminal sends for keys into the keys pollKey returns, with the time injected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One decoded input: a key as pollKey returns it (one code page 437 character, or code 0 and the PC
// scan code), or the suspend key (Ctrl-Z), which the frontend handles itself.
struct DecodedKey {
  enum class Kind { kKey, kSuspend };
  Kind kind = Kind::kKey;
  std::string text;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Decodes a raw-mode terminal's input: UTF-8 text (mapped to code page 437; unmappable characters
// are dropped), control bytes, and the escape sequences of xterm, VT220, rxvt and the Linux console
// for cursor, editing, function and keypad keys, with their Shift, Ctrl and Alt forms. A lone Esc
// is told from the start of a sequence by time: it is delivered once no byte followed it for
// `escapeDelayMs`. Times are milliseconds on any monotonic clock.
class KeyDecoder {
 public:
  explicit KeyDecoder(int escapeDelayMs) : escapeDelayMs_(escapeDelayMs) {}

  // Bytes read at `nowMs`. Complete keys are appended to `out`; a possible prefix stays pending.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<DecodedKey>& out);
  // Delivers (or drops) what is pending if its delay has run out by `nowMs`.
  void expire(std::int64_t nowMs, std::vector<DecodedKey>& out);
  // When expire must next be called, if anything is pending.
  std::optional<std::int64_t> deadlineMs() const;

  int escapeDelayMs() const { return escapeDelayMs_; }

 private:
  void decode(bool timedOut, std::vector<DecodedKey>& out);

  int escapeDelayMs_;
  std::string pending_;
  std::int64_t lastByteMs_ = 0;
};

// The escape delay: ESCDELAY (milliseconds) when it is a number from 0 to 10000, else `fallbackMs`.
int escapeDelayFromEnvironment(const char* value, int fallbackMs);

}  // namespace platform
