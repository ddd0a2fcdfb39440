// SPDX-License-Identifier: GPL-2.0-or-later
// Numbers in the recording's text with a point, whatever the user's locale, and without the C
// library's number formatting (which the page would carry for these two numbers alone).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/pace.h"

namespace platform {

// Digits with at most one point between them (as readSpeed checks), as the nearest double, a tie
// to the even one. Exact for every normal double; beyond (below 2^-1022 or above the largest) the
// result is 0 or infinity, or within an ulp or so of the nearest subnormal, which no pace is.
double readDecimal(std::string_view text);

// The fewest decimals (up to 20) that read back as the same double: a finite value of at least 0,
// below 2^63 once scaled by its decimals.
std::string shortestFixed(double value);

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

}  // namespace platform
