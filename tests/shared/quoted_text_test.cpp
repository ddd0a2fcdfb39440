// SPDX-License-Identifier: GPL-2.0-or-later
// Quoting outside text for messages: what is escaped, and how long a quote may grow.
#include "platform/shared/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(QuotedText, EscapesWhatIsNotPrintableAscii) {
  const std::pair<std::string, std::string> table[] = {
      {"", "''"},
      {"jump", "'jump'"},
      {"key\t0\tN", "'key\\x090\\x09N'"},
      {"\x1B[2J", "'\\x1B[2J'"},
      {"\xC3\xA9\x7F", "'\\xC3\\xA9\\x7F'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
  };
  for (const auto& [text, shown] : table)
    EXPECT_EQ(platform::quoted(text), shown);
}

TEST(QuotedText, CutsALongTextWithAnEllipsis) {
  const std::string limit(kMaxQuotedBytes, 'x');
  EXPECT_EQ(platform::quoted(limit), "'" + limit + "'");
  EXPECT_EQ(platform::quoted(limit + "y"), "'" + limit + "'...");
  // Ten megabytes make a short line; unprintable bytes count before they are escaped.
  const std::string huge(10 << 20, '\x01');
  const std::string shown = platform::quoted(huge);
  EXPECT_EQ(shown.size(), 2 + 4 * kMaxQuotedBytes + 3);
  EXPECT_EQ(shown.substr(shown.size() - 8), "\\x01'...");
}

}  // namespace
}  // namespace platform
