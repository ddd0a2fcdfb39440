// SPDX-License-Identifier: GPL-2.0-or-later
// PC colours for terminals of every colour depth; the palette itself is never changed.
#include "platform/terminal/terminal_style.h"

#include <cstring>
#include <limits>

namespace platform {
namespace {

// Turns PC attribute bytes into terminal escape strings. chooseColourMode settles the colour
// depth, and the AttributeStyle constructor builds the colour strings for that depth once, through
// nearest256 or ansiColour where the mode needs them. After that transition only compares and
// appends ready strings, so it holds no state of its own: the caller must pass the attribute the
// terminal really has now, or nothing when that is unknown.
constexpr std::array<std::uint32_t, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Swaps the lowest and highest of the three colour bits: PC 3 (binary 011) becomes ANSI 6 (binary
// 110), while 0, 2, 5 and 7 stay as they are.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The standard xterm 256-colour palette: a 6x6x6 cube from 16, then 24 greys from 232.
std::uint32_t palette256(int index) {
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  // The index must be 16 or more here. Index 110 gives cube 94, so levels 2, 3 and 4, which is
  // 135, 175, 215.
  const int cube = index - 16;
  return static_cast<std::uint32_t>(kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 |
                                    kLevels[cube % 6]);
}

std::string trueColour(bool foreground, std::uint32_t rgb) {
  return std::string(foreground ? "\x1B[38;2;" : "\x1B[48;2;") + std::to_string(rgb >> 16 & 0xFF) +
         ";" + std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
}

}  // namespace

ColourMode chooseColourMode(const char* colorterm, int colours, const char* noColor) {
  if (noColor != nullptr && *noColor != '\0') return ColourMode::kNone;
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourMode::kTrueColour;
  // An absent capability, passed as -1, fails all three tests and ends at no colours.
  if (colours >= 256) return ColourMode::k256;
  if (colours >= 16) return ColourMode::k16;
  if (colours >= 8) return ColourMode::k8;
  return ColourMode::kNone;
}

std::uint32_t pcColourRgb(int pcColour) {
  return kPcRgb[static_cast<std::size_t>(pcColour & 15)];
}

int nearest256(std::uint32_t rgb) {
  int best = 16;
  long bestDistance = std::numeric_limits<long>::max();
  for (int index = 16; index < 256; ++index) {
    const std::uint32_t entry = palette256(index);
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d =
          static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(entry >> shift & 0xFF);
      distance += d * d;
    }
    // A strict comparison, so the lowest index wins a tie. For 0xAA5500 the winner is 130 (175,
    // 95, 0), at distance 25 + 100 + 0 = 125.
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

int ansiColour(int pcColour) {
  return kPcToAnsi[static_cast<std::size_t>(pcColour & 7)];
}

AttributeStyle::AttributeStyle(ColourMode mode, const StyleCapabilities& capabilities)
    : mode_(mode),
      reset_(capabilities.reset),
      blink_(capabilities.blink),
      bold_(capabilities.bold) {
  // Without a bold string this stays false, so transition doesn't reset for a bold that was never
  // turned on.
  boldForBright_ = mode == ColourMode::k8 && !bold_.empty();
  for (int colour = 0; colour < 16; ++colour) {
    std::string fg, bg;
    switch (mode) {
      case ColourMode::kTrueColour:
        fg = trueColour(true, pcColourRgb(colour));
        bg = trueColour(false, pcColourRgb(colour));
        break;
      case ColourMode::k256:
        fg = capabilities.setForeground(nearest256(pcColourRgb(colour)));
        bg = capabilities.setBackground(nearest256(pcColourRgb(colour)));
        break;
      case ColourMode::k16:
        // ansiColour drops the bright bit, so it is added back: PC 9 gives 4 + 8 = 12.
        fg = capabilities.setForeground(ansiColour(colour) + (colour & 8));
        bg = capabilities.setBackground(ansiColour(colour) + (colour & 8));
        break;
      case ColourMode::k8:
        fg = capabilities.setForeground(ansiColour(colour));
        bg = capabilities.setBackground(ansiColour(colour));
        break;
      case ColourMode::kNone:
        break;
    }
    foreground_[static_cast<std::size_t>(colour)] = fg;
    // Only eight backgrounds exist because the attribute's top bit means blink, not a bright
    // background.
    if (colour < 8) background_[static_cast<std::size_t>(colour)] = bg;
  }
}

void AttributeStyle::transition(std::optional<std::uint8_t> from,
                                std::uint8_t to,
                                std::string& out) const {
  if (from && *from == to) return;
  // Attribute 0x9E, for example, is blink, background 1 and foreground 14.
  const bool blink = (to & 0x80) != 0;
  // Blink and bold can only be turned off by a reset, which also forgets the colours.
  const bool full = !from || ((*from & 0x80) && !blink) || (bold(*from) && !bold(to));
  const auto fg = static_cast<std::size_t>(to & 0x0F);
  const auto bg = static_cast<std::size_t>(to >> 4 & 0x07);
  if (full) {
    // The reset must come first, since it would wipe anything written before it.
    out += reset_;
    if (blink) out += blink_;
    if (bold(to)) out += bold_;
    out += foreground_[fg];
    out += background_[bg];
    return;
  }
  // From here on `from` holds a value, because an unknown one took the full path.
  if (blink && !(*from & 0x80)) out += blink_;
  if (bold(to) && !bold(*from)) out += bold_;
  // Compared as strings: with eight colours a colour and its bright form share one.
  if (foreground_[static_cast<std::size_t>(*from & 0x0F)] != foreground_[fg])
    out += foreground_[fg];
  // With eight colours and bold, 0x07 to 0x0F appends just bold, while the way back needs the full
  // path.
  if (background_[static_cast<std::size_t>(*from >> 4 & 0x07)] != background_[bg])
    out += background_[bg];
}

}  // namespace platform
