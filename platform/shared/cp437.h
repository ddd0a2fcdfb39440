// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437: the glyph of every character code, as Unicode and as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of a code's glyph: codes 1-31 and 127 are the PC's graphic glyphs, 0 and
// 255 show as blanks (a space and a no-break space).
char32_t cp437ToUnicode(std::uint8_t code);

// The UTF-8 bytes of that glyph (1 to 3 bytes), from a table built once.
std::string_view cp437ToUtf8(std::uint8_t code);

// The code whose glyph is this code point, if any (typed text arrives as Unicode). Control
// characters below 32 map to themselves, so that Enter, Tab, Esc and Ctrl keys keep their codes.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
