// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 decoding: lead byte, continuation bytes, and the shortest-form rule.
#include "platform/shared/utf8.h"

namespace platform {

Utf8Step decodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, static_cast<char32_t>(lead)};
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return {1, std::nullopt};  // not a lead byte (0xC0, 0xC1 and 0xF5.. only begin overlong forms)
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {i, std::nullopt};  // cut short: drop the broken part
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kShortest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return {length, std::nullopt};
  }
  return {length, codePoint};
}

}  // namespace platform
