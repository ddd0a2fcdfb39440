// Outside text (a file's contents, an option's value, a file name) as a message shows it: quoted,
// with every byte that is not printable ASCII written \xHH, so that no text can send control
// sequences to the user's terminal or break a message into lines.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// 'text' in single quotes, unprintable bytes as \xHH.
std::string quoted(std::string_view text);

// Two upper-case hex digits of `byte`, appended.
void appendHexByte(std::string& out, unsigned char byte);
// The value of a hex digit (either case), or -1.
int hexValue(char c);

}  // namespace platform
