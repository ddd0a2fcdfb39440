// SPDX-License-Identifier: GPL-2.0-or-later
// Time-of-day formatting and parsing.
#include "console/clock.h"

namespace console {
namespace {

// Writes the last two decimal digits of a value that must not be negative; hundreds are dropped.
void appendTwoDigits(std::string& out, std::int64_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

// Rounds the whole count of seconds before splitting it, so the carry reaches minutes and hours:
// 5950 hundredths become 60 seconds, "00:01:00".
std::string GameClock::formatRounded(std::int64_t hundredths) {
  std::int64_t seconds = hundredths / 100 + (hundredths % 100 >= 50 ? 1 : 0);
  std::string out;
  out.reserve(8);
  appendTwoDigits(out, seconds / 3600);
  out += ':';
  appendTwoDigits(out, seconds / 60 % 60);
  out += ':';
  appendTwoDigits(out, seconds % 60);
  return out;
}

std::optional<std::int64_t> GameClock::parse(std::string_view text) {
  std::int64_t fields[3] = {0, 0, 0};
  const std::int64_t limits[3] = {23, 59, 59};
  std::size_t pos = 0;
  for (int field = 0; field < 3; ++field) {
    std::size_t digits = 0;
    std::int64_t value = 0;
    // Stops after two digits, so in "123" the 3 is left over and fails the colon check below.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 2) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    // An empty text or field has no digits and is refused here.
    if (digits == 0 || value > limits[field]) return std::nullopt;
    fields[field] = value;
    // Fields not given stay zero: "7:30" is 27000 seconds, returned as 2700000.
    if (pos == text.size()) break;
    if (text[pos] != ':' || field == 2) return std::nullopt;
    ++pos;
    if (pos == text.size()) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return (fields[0] * 3600 + fields[1] * 60 + fields[2]) * 100;
}

}  // namespace console
