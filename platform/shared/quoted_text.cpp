// SPDX-License-Identifier: GPL-2.0-or-later
// Quoting outside text for messages.
#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void appendHexByte(std::string& out, unsigned char byte) {
  // The high four bits pick the first digit and the low four the second: 0x1B gives indexes 1 and
  // 11, so "1B" is appended.
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      appendHexByte(out, byte);
    }
  }
}

std::string quoted(std::string_view text) {
  const bool cut = text.size() > kMaxQuotedBytes;
  // The cut comes before escaping, so the limit counts input bytes, not output: 60 unprintable
  // bytes still grow to 240 characters between the quotes.
  if (cut) text = text.substr(0, kMaxQuotedBytes);
  std::string out = "'";
  appendEscaped(out, text);
  out += "'";
  if (cut) out += "...";
  return out;
}

}  // namespace platform
