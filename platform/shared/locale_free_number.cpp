// SPDX-License-Identifier: GPL-2.0-or-later
// Decimal text to double and back. A guess from the leading digits is corrected by comparing the
// decimal, exactly, with the halfway points between neighbouring doubles, in big integers.
#include "platform/shared/locale_free_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPower = 22;  // 10^22 is the largest power of ten a double holds exactly

// A natural number, its 32-bit words from the lowest.
class Big {
 public:
  explicit Big(std::uint64_t value) {
    for (; value != 0; value >>= 32)
      words_.push_back(static_cast<std::uint32_t>(value));
  }
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& word : words_) {
      carry += std::uint64_t{word} * factor;
      word = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
  }
  void timesTenTo(int count) {
    for (; count > 0; --count)
      multiplyAdd(10, 0);
  }
  void timesTwoTo(int count) {
    for (; count >= 31; count -= 31)
      multiplyAdd(std::uint32_t{1} << 31, 0);
    if (count > 0) multiplyAdd(std::uint32_t{1} << count, 0);
  }
  friend int compare(const Big& a, const Big& b) {
    if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> words_;  // no leading zero word
};

// A decimal as its significant digits and a power of ten.
struct Decimal {
  std::string digits;  // no leading or trailing zeros
  int exponent = 0;    // the value is digits x 10^exponent
};

Decimal split(std::string_view text) {
  Decimal d;
  const std::size_t point = text.find('.');
  std::string all(text.substr(0, point));
  int exponent = 0;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    all += fraction;
    exponent = -static_cast<int>(fraction.size());
  }
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return d;
  const std::size_t last = all.find_last_not_of('0');
  d.digits = all.substr(first, last + 1 - first);
  d.exponent = exponent + static_cast<int>(all.size() - 1 - last);
  return d;
}

// The sign of digits x 10^exponent minus the halfway point between the adjacent doubles low and
// high (both finite and positive; the same double twice: that double).
int compareWithHalfway(const Decimal& d, double low, double high) {
  // Each as an integer times 2^power, 53 bits of mantissa; their sum is twice the halfway point.
  int lowPower = 0;
  int highPower = 0;
  const auto lowMantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(low, &lowPower), 53));
  const auto highMantissa =
      static_cast<std::uint64_t>(std::ldexp(std::frexp(high, &highPower), 53));
  lowPower -= 53;
  highPower -= 53;
  const int power = lowPower < highPower ? lowPower : highPower;
  const std::uint64_t twiceHalfway =
      (lowMantissa << (lowPower - power)) + (highMantissa << (highPower - power));
  // digits x 10^exponent against twiceHalfway x 2^(power - 1), both sides made whole.
  Big left(0);
  for (char c : d.digits)
    left.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
  Big right(twiceHalfway);
  if (d.exponent >= 0) {
    left.timesTenTo(d.exponent);
  } else {
    right.timesTenTo(-d.exponent);
  }
  if (power - 1 >= 0) {
    right.timesTwoTo(power - 1);
  } else {
    left.timesTwoTo(1 - power);
  }
  return compare(left, right);
}

bool odd(double value) {
  int power = 0;
  return (static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &power), 53)) & 1) != 0;
}

}  // namespace

double readDecimal(std::string_view text) {
  const Decimal d = split(text);
  if (d.digits.empty()) return 0;
  // Up to 19 digits are a whole 64-bit number.
  const std::size_t used = d.digits.size() < 19 ? d.digits.size() : 19;
  std::uint64_t leading = 0;
  for (std::size_t i = 0; i < used; ++i)
    leading = leading * 10 + static_cast<std::uint64_t>(d.digits[i] - '0');
  int exponent = d.exponent + static_cast<int>(d.digits.size() - used);
  // Both exact, so the one multiplication or division rounds correctly.
  if (d.digits.size() <= 15 && exponent >= -kExactPower && exponent <= kExactPower) {
    const auto exact = static_cast<double>(leading);
    return exponent >= 0 ? exact * kPowersOfTen[exponent] : exact / kPowersOfTen[-exponent];
  }
  // A guess within some ulps, then moved to the nearest double.
  double guess = static_cast<double>(leading);
  while (exponent > 0 && std::isfinite(guess)) {
    const int step = exponent < kExactPower ? exponent : kExactPower;
    guess *= kPowersOfTen[step];
    exponent -= step;
  }
  while (exponent < 0 && guess != 0) {
    const int step = -exponent < kExactPower ? -exponent : kExactPower;
    guess /= kPowersOfTen[step];
    exponent += step;
  }
  if (!std::isnormal(guess)) return guess;
  for (int step = 0; step < 64; ++step) {
    const double up = std::nextafter(guess, INFINITY);
    if (std::isfinite(up)) {
      const int above = compareWithHalfway(d, guess, up);
      if (above > 0 || (above == 0 && odd(guess))) {
        guess = up;
        continue;
      }
    }
    const double down = std::nextafter(guess, 0.0);
    if (std::isnormal(down)) {
      const int below = compareWithHalfway(d, down, guess);
      if (below < 0 || (below == 0 && odd(guess))) {
        guess = down;
        continue;
      }
    }
    break;
  }
  return guess;
}

namespace {

// `whole` / 10^decimals as text.
std::string fixedText(std::uint64_t whole, int decimals) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  std::string number(digits, end);
  const auto count = static_cast<std::size_t>(decimals);
  if (number.size() <= count) number.insert(0, count + 1 - number.size(), '0');
  if (count > 0) number.insert(number.size() - count, 1, '.');
  return number;
}

}  // namespace

std::string shortestFixed(double value) {
  std::string text;
  for (int decimals = 0; decimals <= 20; ++decimals) {
    const double scaled = decimals <= kExactPower ? value * kPowersOfTen[decimals]
                                                  : value * kPowersOfTen[kExactPower] *
                                                        kPowersOfTen[decimals - kExactPower];
    if (!(scaled >= 0 && scaled < 9.2e18)) break;
    const auto nearest = static_cast<std::uint64_t>(std::nearbyint(scaled));
    text = fixedText(nearest, decimals);
    // The scaling rounds (to a multiple of up to 2^10 above 2^53), so the nearest whole number
    // may be off by that much: of those around it that read back, the one nearest the value
    // itself (as printf rounds it), a tie to the even one.
    const auto reach = static_cast<std::uint64_t>(std::nextafter(scaled, INFINITY) - scaled) + 1;
    std::uint64_t best = 0;
    bool found = false;
    const std::uint64_t first = nearest < reach ? 0 : nearest - reach;
    for (std::uint64_t whole = first; whole <= nearest + reach; ++whole) {
      if (readDecimal(fixedText(whole, decimals)) != value) continue;
      if (found) {
        // best and whole are one apart: the value against the point halfway between them.
        const int side = compareWithHalfway(
            split(fixedText(best, decimals) + (decimals == 0 ? ".5" : "5")), value, value);
        if (side < 0 || (side == 0 && best % 2 == 1)) best = whole;
      } else {
        best = whole;
        found = true;
      }
    }
    if (found) return fixedText(best, decimals);
  }
  return text;
}

}  // namespace platform
