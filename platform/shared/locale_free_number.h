// SPDX-License-Identifier: GPL-2.0-or-later
// Numbers in the recording's text as C writes them, whatever the user's locale.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/pace.h"

namespace platform {

// Digits with at most one point between them, as a double rounded correctly. The C library reads
// the point as the locale spells it, so the point is handed to it in that spelling.
inline double readDecimal(std::string_view text) {
  const std::string_view point = std::localeconv()->decimal_point;
  std::string local;
  local.reserve(text.size() + point.size());
  for (char c : text) {
    if (c == '.') {
      local += point;
    } else {
      local += c;
    }
  }
  return std::strtod(local.c_str(), nullptr);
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
  const double value = readDecimal(text);
  if (!console::Pace::accepts(value)) return std::nullopt;
  return value;
}

// The fewest decimals that read back as the same double (a finite one), with a point whatever
// the locale.
inline std::string shortestFixed(double value) {
  const std::string_view point = std::localeconv()->decimal_point;
  std::string text;
  for (int decimals = 0; decimals <= 20; ++decimals) {
    // Room for the largest double's 309 digits and the decimals.
    char buffer[352];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) break;
    text.assign(buffer, static_cast<std::size_t>(length));
    if (const std::size_t at = text.find(point); decimals > 0 && at != std::string::npos) {
      text.replace(at, point.size(), ".");
    }
    if (readDecimal(text) == value) break;
  }
  return text;
}

}  // namespace platform
