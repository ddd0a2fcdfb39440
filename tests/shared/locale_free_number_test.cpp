// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/shared/locale_free_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using platform::readDecimal;
using platform::shortestFixed;

// The C library's reading (the machine's tests run in the C locale), which rounds correctly.
double libraryRead(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// The fewest decimals that read back, as printf rounds them.
std::string libraryShortest(double value) {
  // Tries 0 decimals first and adds one at a time, so the first text that reads back is the
  // shortest. For 18.2, "18" reads as another number and "18.2" matches, ending the loop.
  std::string text;
  // Twenty decimals are enough down to 0.001: its first significant digit is the third decimal,
  // and 17 significant digits identify a double. A smaller value might leave the loop without
  // having read back.
  for (int decimals = 0; decimals <= 20; ++decimals) {
    // Room for the largest double, 309 digits before the point, with 20 decimals and the
    // terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text = buffer;
    if (libraryRead(text) == value) break;
  }
  return text;
}

TEST(ReadDecimal, RoundsAsTheCLibraryDoes) {
  // Doubles near 9007199254740992 are 2 apart, so 9007199254740993 is a tie and goes down to
  // ...992, while ...995 goes up to ...996. A nonzero digit far behind the point breaks the first
  // tie upwards to ...994, so no digit may be dropped unseen.
  const char* cases[] = {
      "0",
      "000",
      "0.0",
      "1",
      "18.2065",
      "0.001",
      "1000000000",
      "0.1",
      "0.3",
      "2.5",
      // Halfway between two doubles: the even one.
      "9007199254740993",
      "9007199254740995",
      "4503599627370496.5",
      "4503599627370497.5",
      // Just either side of a halfway point, told apart only by the last of many digits.
      "9007199254740993.00000000000000000000000000000000000000001",
      "9007199254740992.99999999999999999999999999999999999999999",
      "0.1000000000000000055511151231257827021181583404541015625",
      "0.10000000000000000555111512312578270211815834045410156250000000001",
      "0.1000000000000000055511151231257827021181583404541015624999999999",
      "00000000000000000000000000018.20650000000000000000000000000000000",
      "123456789012345678901234567890",
      "0.000000000000000000000000000123456789012345678901",
      "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "00000000000000000000000000000000000000000000000000000000000",
  };
  for (const char* text : cases)
    EXPECT_EQ(readDecimal(text), libraryRead(text)) << text;
}

TEST(ReadDecimal, RoundsRandomDecimalsAsTheCLibraryDoes) {
  // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // With the leading digit this makes 1 to 12 whole digits and up to 29 decimals, often far more
    // than a double holds.
    const int whole = static_cast<int>(random() % 12);
    const int fraction = static_cast<int>(random() % 30);
    text += static_cast<char>('1' + random() % 9);
    for (int d = 0; d < whole; ++d)
      text += static_cast<char>('0' + random() % 10);
    // The point is written only when a digit follows it.
    if (fraction > 0) {
      text += '.';
      for (int d = 0; d < fraction; ++d)
        text += static_cast<char>('0' + random() % 10);
    }
    ASSERT_EQ(readDecimal(text), libraryRead(text)) << text;
  }
}

TEST(ShortestFixed, WritesWhatPrintfWritesAndReadsBack) {
  std::mt19937_64 random(11);
  // Drawing the exponent spreads the values evenly over the magnitudes from 0.001 to 1e9; drawing
  // the value itself would leave small ones almost untested.
  std::uniform_real_distribution<double> exponent(-3, 9);
  for (double value : {0.0, 1.0, 18.2, 18.206500015, 0.001, 1e9, 0.5, 30.0, 1.0 / 3}) {
    EXPECT_EQ(shortestFixed(value), libraryShortest(value)) << value;
  }
  for (int i = 0; i < 20000; ++i) {
    const double value = std::pow(10.0, exponent(random));
    const std::string text = shortestFixed(value);
    // Reading back proves that no precision is lost; the comparison after it proves that no digit
    // is superfluous.
    ASSERT_EQ(readDecimal(text), value) << text;
    ASSERT_EQ(text, libraryShortest(value)) << value;
  }
}

// Leading zeros do not make a number octal. An exponent or a missing whole part is refused
// although strtod would take it, and 5000 digits exceed a double's range.
TEST(ReadSpeed, TakesDigitsWithAPointWithinThePacesRange) {
  EXPECT_EQ(platform::readSpeed("18.2065"), 18.2065);
  EXPECT_EQ(platform::readSpeed("0030"), 30.0);
  EXPECT_FALSE(platform::readSpeed("0.0001"));  // slower than any pace
  EXPECT_FALSE(platform::readSpeed("1.5e3"));
  EXPECT_FALSE(platform::readSpeed(".5"));
  EXPECT_FALSE(platform::readSpeed(std::string(5000, '1')));
}

}  // namespace
