// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed screen of every game (side panel, bottom bar, left border) and the score.
#include <string_view>

#include "game/skier_game.h"

namespace game {
namespace {

// The panel as it stands without the title logo; "\xB3" is the box line that forms its left edge.
constexpr std::string_view kPanel[23] = {
    "\xB3"
    "PUNTI       _____                                 ",
    "\xB3"
    "           /     \\        _____       _____       ",
    "\xB3"
    "TEMPO     /       \\      /     \\     /     \\      ",
    "\xB3"
    "         /         \\    /       \\   /       \\     ",
    "\xB3"
    "        /           \\  /         \\ /         \\    ",
    "\xB3"
    "       /             \\/           /           \\   ",
    "\xB3"
    "   /\\ /               \\          /             \\  ",
    "\xB3"
    "  /  \\                 \\        /               \\ ",
    "\xB3"
    " /    \\                        /                  ",
    "\xB3"
    "/      \\                                          ",
    "\xB3"
    "        \\                                         ",
    "\xB3"
    "         \\                                        ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                by TRAVENZOLI                     ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    "                                                  ",
    "\xB3"
    " USA F,G,H PER MUOVERTI                          ",
};

// The title in block letters, two pixel rows to a character row: '#' is a lit pixel. It lies on
// panel lines 9 to 12 from position 15, where the panel is blank.
constexpr int kLogoFirstLine = 9;
// Counted from 0 within the line, where position 0 is the box line; with the panel drawn from
// column 30, the logo starts in screen column 45.
constexpr std::size_t kLogoPosition = 15;
constexpr std::string_view kLogo[8] = {
    ".####..##.##................", "##..##.##...................", "##.....##.##.##..##..####...",
    ".####..##.##.##..##.##..##..", "....##.##.##.##..##.##..##..", "....##.##.##..####..##..##..",
    "##..##.##.##..####..##..##..", ".####..##.##...##....####...",
};

// Copies the constant panel into strings that can be changed, then merges each pair of logo pixel
// rows into one character row.
std::array<std::string, 23> buildPanel() {
  std::array<std::string, 23> lines;
  for (std::size_t k = 0; k < lines.size(); ++k)
    lines[k] = std::string(kPanel[k]);
  for (std::size_t row = 0; row < 4; ++row) {
    std::string& line = lines[kLogoFirstLine + row];
    for (std::size_t x = 0; x < kLogo[0].size(); ++x) {
      const bool top = kLogo[2 * row][x] == '#';
      const bool bottom = kLogo[2 * row + 1][x] == '#';
      // Where both pixels are dark, the panel's own character stays.
      if (!top && !bottom) continue;
      // Code page 437 has a full block (0xDB), an upper half (0xDF) and a lower half (0xDC). In
      // the first column of the first logo row only the bottom pixel is lit, which gives 0xDC.
      line[kLogoPosition + x] = static_cast<char>(top && bottom ? 0xDB : top ? 0xDF : 0xDC);
    }
  }
  return lines;
}

}  // namespace

// The lines are built on the first call and kept until the program ends, so the reference stays
// valid.
const std::array<std::string, 23>& panelLines() {
  static const std::array<std::string, 23> lines = buildPanel();
  return lines;
}

void SkierGame::drawFixedScreen() {
  const auto& panel = panelLines();
  for (int k = 0; k <= 21; ++k) {
    con_.moveCursor(k + 1, 30);
    con_.printLine(panel[static_cast<std::size_t>(k)]);
  }
  con_.moveCursor(23, 30);
  con_.printText(panel[20]);
  con_.moveCursor(24, 30);
  // From column 30 this line may hold at most 50 characters. Filling column 80 of row 24 would
  // start a new line and scroll rows 1 to 24 up.
  con_.printText(panel[22]);
  con_.setColors(std::nullopt, 7);
  con_.moveCursor(25, 1);
  // 79 blanks rather than 80, for the same reason: a new line from row 25 scrolls the rows above
  // it too.
  con_.printText(std::string(79, ' '));
  // Back to background 0 before the border, which would otherwise get the bar's background.
  con_.setColors(std::nullopt, 0);
  for (int row = 1; row <= 24; ++row) {
    con_.moveCursor(row, 1);
    con_.printText("\xB3");
  }
  // The main loop shows minutes and seconds from this clock, so the displayed time counts from the
  // moment the screen is drawn.
  con_.setClock("00:00:00");
}

// Writes over the panel just below its PUNTI label. The colours are left at 7 on 0, not restored
// to what the caller had set, so a caller that needs others must set them again.
void SkierGame::showScore() {
  con_.moveCursor(2, 32);
  con_.setColors(12, 7);
  con_.printNumber(state_.score);
  con_.setColors(7, 0);
}

}  // namespace game
