// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 decoding: the one rule the terminal and the window share.
#include "platform/shared/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::decodeUtf8;

// Feeds byte strings to decodeUtf8 and compares both parts of the step it returns: how many bytes
// it used up and which code point, if any, came out. Together they tell three outcomes apart: a
// decoded character, bytes dropped without one, and length 0 for a sequence that more bytes may
// still complete.
struct Case {
  const char* name;
  std::string bytes;
  std::size_t length;                 // 0: wait for more
  std::optional<char32_t> codePoint;  // nothing: dropped
};

TEST(Utf8, DecodesTheShortestFormsAndDropsEverythingElse) {
  // How much is dropped depends on the cause: C0 goes alone, while E0 80 83 has the shape of a
  // three-byte sequence and goes whole. E2 94 Z drops 2, so that Z is left to be decoded next.
  const Case cases[] = {
      {"ASCII", "A", 1, U'A'},
      {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
      {"three bytes", "\xE2\x94\x80", 3, U'\u2500'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"a stray continuation byte", "\x80Z", 1, std::nullopt},
      {"overlong NUL", "\xC0\x80", 1, std::nullopt},
      {"overlong Enter, two bytes", "\xC0\x8D", 1, std::nullopt},
      {"overlong Ctrl-C, three bytes", "\xE0\x80\x83", 3, std::nullopt},
      {"overlong slash, four bytes", "\xF0\x80\x80\xAF", 4, std::nullopt},
      {"a surrogate", "\xED\xA0\x80", 3, std::nullopt},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, std::nullopt},
      {"not a lead byte", "\xF8\x88\x80\x80\x80", 1, std::nullopt},
      {"cut short by another character", "\xE2\x94Z", 2, std::nullopt},
      {"cut off at the end: wait", "\xE2\x94", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const platform::Utf8Step step = decodeUtf8(c.bytes);
    EXPECT_EQ(step.length, c.length) << c.name;
    EXPECT_EQ(step.codePoint, c.codePoint) << c.name;
  }
}

}  // namespace
