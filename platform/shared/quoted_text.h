// SPDX-License-Identifier: GPL-2.0-or-later
// Outside text (a file's contents, an option's value, a file name) as a message shows it: quoted,
// with every byte that is not printable ASCII written \xHH, so that no text can send control
// sequences to the user's terminal or break a message into lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Outside text longer than this is cut, so that a huge field still makes a one-line message.
inline constexpr std::size_t kMaxQuotedBytes = 60;

// 'text' in single quotes, unprintable bytes as \xHH; a text longer than kMaxQuotedBytes keeps its
// first kMaxQuotedBytes bytes and gets "..." after the closing quote.
std::string quoted(std::string_view text);

// `text` appended to `out` with every byte that is not printable ASCII written \xHH, neither quoted
// nor cut: for a longer message of outside text, such as a loader's, that names things itself.
void appendEscaped(std::string& out, std::string_view text);

// Two upper-case hex digits of `byte`, appended.
void appendHexByte(std::string& out, unsigned char byte);
// The value of a hex digit (either case), or -1.
int hexValue(char c);

}  // namespace platform
