// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 decoding for what frontends read as text (terminal bytes, a window's text input), one rule
// for all: only the shortest form of a character is one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

struct Utf8Step {
  // Bytes taken from the front; 0 when `bytes` ends inside a character that may still be completed.
  std::size_t length = 0;
  // The character, or nothing for bytes that are none (a stray or cut sequence, an overlong form, a
  // surrogate, beyond U+10FFFF), which the caller drops.
  std::optional<char32_t> codePoint;
};

// Decodes the character at the front of `bytes`, which must not be empty. Overlong forms are
// refused, so that no byte sequence can make a code 0, a Ctrl-Break or an Enter nobody typed.
Utf8Step decodeUtf8(std::string_view bytes);

}  // namespace platform
