// SPDX-License-Identifier: GPL-2.0-or-later
// How PC attributes (sixteen colours and blink) are written to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// How many colours the terminal can be given, best first.
enum class ColourMode {
  kTrueColour,  // exact RGB (COLORTERM is truecolor or 24bit)
  k256,         // the nearest entry of the 256-colour palette, never one of the first 16
  k16,          // the ANSI colours, bright ones as colours 8..15
  k8,           // the ANSI colours, bright foregrounds by bold
  kNone,        // no colours at all
};

// `colorterm` is COLORTERM (may be null), `colours` the terminal's "colors" capability (-1 when
// absent), `noColor` NO_COLOR (may be null): set and not empty, the user asks for no colours
// whatever the terminal can do (kNone).
ColourMode chooseColourMode(const char* colorterm, int colours, const char* noColor = nullptr);

// 0xRRGGBB of PC colour 0..15 (6 is brown, 0xAA5500).
std::uint32_t pcColourRgb(int pcColour);
// The index 16..255 of the 256-colour palette entry nearest to `rgb`.
int nearest256(std::uint32_t rgb);
// The ANSI colour number 0..7 of PC colour 0..7 (the PC counts blue, green, red; ANSI red, green,
// blue).
int ansiColour(int pcColour);

// The terminal's own strings that styles are made of.
struct StyleCapabilities {
  std::string reset;  // sgr0: plain, default colours
  std::string blink;
  std::string bold;
  // The set-foreground and set-background strings for a colour number of the chosen mode
  // (terminfo setaf / setab); unused for true colour, which is written as SGR 38;2 and 48;2.
  std::function<std::string(int)> setForeground;
  std::function<std::string(int)> setBackground;
};

// The strings for every attribute, and the shortest way from one attribute to the next.
class AttributeStyle {
 public:
  AttributeStyle(ColourMode mode, const StyleCapabilities& capabilities);

  // Appends what turns the terminal's style from `from` (nothing: unknown) to `to`.
  void transition(std::optional<std::uint8_t> from, std::uint8_t to, std::string& out) const;
  // The terminal's default style.
  const std::string& reset() const { return reset_; }
  ColourMode mode() const { return mode_; }

 private:
  bool bold(std::uint8_t attr) const { return boldForBright_ && (attr & 0x08) != 0; }

  ColourMode mode_;
  bool boldForBright_ = false;
  std::string reset_, blink_, bold_;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
};

}  // namespace platform
