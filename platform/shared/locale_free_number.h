// SPDX-License-Identifier: GPL-2.0-or-later
// Numbers in the recording's text as C writes them, whatever the user's locale.
#pragma once

#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/pace.h"

namespace platform {

// A number in the classic locale, whatever the user's (streams rather than from_chars, which not
// every toolchain we build with has for floating point).
inline bool readLocaleFreeNumber(std::string_view text, double& value) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

// A pace in frames a second as the recording's speed line and --speed take it: digits with an
// optional fraction (no sign, exponent, space or hex), within console::Pace::accepts. Any number
// of leading zeros is the same number; only text longer than a recording's line is refused, so
// that the reading stays short.
inline std::optional<double> readSpeed(std::string_view text) {
  static constexpr std::size_t kMaxSpeedBytes = 4096;
  if (text.size() > kMaxSpeedBytes) return std::nullopt;
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point && i > 0 && i + 1 < text.size()) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = 0;
  if (!readLocaleFreeNumber(text, value)) return std::nullopt;
  if (!console::Pace::accepts(value)) return std::nullopt;
  return value;
}

// The fewest decimals that read back as the same double, in the classic locale.
inline std::string shortestFixed(double value) {
  std::string text;
  for (int decimals = 0; decimals <= 20; ++decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    text = out.str();
    double back = 0;
    if (readLocaleFreeNumber(text, back) && back == value) break;
  }
  return text;
}

}  // namespace platform
