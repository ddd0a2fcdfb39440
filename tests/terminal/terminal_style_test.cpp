// SPDX-License-Identifier: GPL-2.0-or-later
// PC colours on terminals of each colour depth, and the shortest style change between attributes.
#include "platform/terminal/terminal_style.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Readable stand-ins for the terminal's strings.
StyleCapabilities fakeCapabilities() {
  // The order is reset, blink on, bold on, foreground, background. There is no mark for blink off
  // or bold off, so leaving either state has to go through the reset.
  return {"{0}", "{B}", "{b}", [](int n) { return "{f" + std::to_string(n) + "}"; },
          [](int n) { return "{g" + std::to_string(n) + "}"; }};
}

// An empty `from` means that the terminal's present style is unknown, which forces a reset and a
// full set of colours.
std::string change(ColourMode mode, std::optional<std::uint8_t> from, std::uint8_t to) {
  std::string out;
  AttributeStyle(mode, fakeCapabilities()).transition(from, to, out);
  return out;
}

TEST(TerminalStyle, ChoosesTheColourMode) {
  // The variable's value outranks the colour count: 8 colours are reported here, yet true colour
  // is chosen.
  EXPECT_EQ(chooseColourMode("truecolor", 8), ColourMode::kTrueColour);
  EXPECT_EQ(chooseColourMode("24bit", 256), ColourMode::kTrueColour);
  // A value that is not recognised is ignored and the count decides.
  EXPECT_EQ(chooseColourMode("yes", 256), ColourMode::k256);
  EXPECT_EQ(chooseColourMode(nullptr, 256), ColourMode::k256);
  // The 256-colour palette needs the full 256; with 88 the choice falls back to 16 colours.
  EXPECT_EQ(chooseColourMode(nullptr, 88), ColourMode::k16);
  EXPECT_EQ(chooseColourMode(nullptr, 16), ColourMode::k16);
  EXPECT_EQ(chooseColourMode(nullptr, 8), ColourMode::k8);
  // Terminfo gives -1 for a number the terminal does not define, taken here as no colours.
  EXPECT_EQ(chooseColourMode(nullptr, -1), ColourMode::kNone);
}

TEST(TerminalStyle, NoColorSetAndNotEmptyTurnsColoursOff) {
  struct Case {
    const char* noColor;
    const char* colorterm;
    int colours;
    ColourMode mode;
  };
  const Case cases[] = {
      {"1", "truecolor", 256, ColourMode::kNone},
      {"0", nullptr, 256, ColourMode::kNone},  // any value, "0" and "no" included
      {"no", nullptr, 8, ColourMode::kNone},
      {"", "truecolor", 256, ColourMode::kTrueColour},  // empty: as if unset
      {"", nullptr, 16, ColourMode::k16},
      {nullptr, nullptr, 256, ColourMode::k256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseColourMode(c.colorterm, c.colours, c.noColor), c.mode)
        << (c.noColor ? c.noColor : "(unset)") << " " << c.colours;
  }
}

TEST(TerminalStyle, NearestPaletteEntryForEachPcColour) {
  // Brown (PC 6, 0xAA5500) must come out brown (130, 0xAF5F00), not dark yellow.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  // The expected entries are all 16 or above: the colour cube fills 16 to 231 and the grey ramp
  // 232 to 255, while the first 16 often follow the user's theme. Brown is 16 + 36*3 + 6*1 + 0 =
  // 130.
  for (int colour = 0; colour < 16; ++colour)
    EXPECT_EQ(nearest256(pcColourRgb(colour)), expected[colour]) << "PC colour " << colour;
}

TEST(TerminalStyle, ColourNumbersPerMode) {
  struct Case {
    ColourMode mode;
    std::uint8_t attr;
    std::string expected;
  };
  // PC colours hold blue in bit 0 and red in bit 2, ANSI the other way round, so PC 6 (binary 110)
  // becomes 3 (011), and PC 12 (8 + 4) becomes 9 (8 + 1). In 0x9C the low four bits give
  // foreground 12, bits 4 to 6 give background 1, and bit 7 adds the blink. Eight-colour mode
  // splits 12 into bold and colour 1.
  const Case cases[] = {
      {ColourMode::k16, 0x01, "{0}{f4}{g0}"},    // PC blue is ANSI 4
      {ColourMode::k16, 0x16, "{0}{f3}{g4}"},    // brown on blue: ANSI yellow on ANSI blue
      {ColourMode::k16, 0x0C, "{0}{f9}{g0}"},    // light red is bright ANSI red
      {ColourMode::k8, 0x0C, "{0}{b}{f1}{g0}"},  // eight colours: bright by bold
      {ColourMode::k256, 0x06, "{0}{f130}{g16}"},
      {ColourMode::kTrueColour, 0x16, "{0}\x1B[38;2;170;85;0m\x1B[48;2;0;0;170m"},
      {ColourMode::kNone, 0x1F, "{0}"},
      {ColourMode::k16, 0x9C, "{0}{B}{f9}{g4}"},  // bit 7 blinks
  };
  for (const Case& c : cases)
    EXPECT_EQ(change(c.mode, std::nullopt, c.attr), c.expected) << int(c.attr);
}

TEST(TerminalStyle, ChangesOnlyWhatDiffers) {
  struct Case {
    const char* name;
    ColourMode mode;
    std::uint8_t from, to;
    std::string expected;
  };
  // A reset also wipes the colours, so blink off sends "{f7}{g4}" again although neither colour
  // changed. From 0x09 to 0x0C both colours are bright, so bold stays on and just the base colour
  // goes from 4 to 1. From 0x01 to 0x09 the base colour is the same, and bold alone is enough.
  const Case cases[] = {
      {"same attribute", ColourMode::k16, 0x17, 0x17, ""},
      {"foreground only", ColourMode::k16, 0x17, 0x13, "{f6}"},
      {"background only", ColourMode::k16, 0x17, 0x07, "{g0}"},
      {"blink on", ColourMode::k16, 0x17, 0x97, "{B}"},
      {"blink off needs a reset", ColourMode::k16, 0x97, 0x17, "{0}{f7}{g4}"},
      {"bold on", ColourMode::k8, 0x01, 0x09, "{b}"},
      {"bold stays between bright colours", ColourMode::k8, 0x09, 0x0C, "{f1}"},
      {"bold off needs a reset", ColourMode::k8, 0x09, 0x01, "{0}{f4}{g0}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(change(c.mode, c.from, c.to), c.expected) << c.name;
}

}  // namespace
}  // namespace platform
