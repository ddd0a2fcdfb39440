// Numbers in the recording's text as C writes them, whatever the user's locale.
#pragma once

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace platform {

// A number in the classic locale, whatever the user's (streams rather than from_chars, which not
// every toolchain we build with has for floating point).
inline bool readClassicNumber(std::string_view text, double& value) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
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
    if (readClassicNumber(text, back) && back == value) break;
  }
  return text;
}

}  // namespace platform
