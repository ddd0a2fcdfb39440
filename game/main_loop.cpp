// SPDX-License-Identifier: GPL-2.0-or-later
// The main loop: the time of the game, the controls, the skier, then the trees and the bonus.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "console/scan_codes.h"
#include "game/skier_game.h"

namespace game {
namespace {

struct SkierFigure {
  int firstColumnOffset;  // from skierColumn
  std::string_view rows[3];
};

// "\xBA" is the double vertical line of the body, "\xB3" the single one of the straight legs.
constexpr SkierFigure kLeaningLeft = {0, {"\\ O ", " \\\xBA ", "  \\ "}};
constexpr SkierFigure kStraight = {0, {" O ", "-\xBA-", " \xB3 "}};
constexpr SkierFigure kLeaningRight = {-1, {" O /", " \xBA/ ", " /  "}};

bool isScanKey(std::string_view key, std::uint8_t scanCode) {
  return key.size() == 2 && key[0] == '\0' && static_cast<std::uint8_t>(key[1]) == scanCode;
}

// The steering key a key stands for: itself, or with the modern keys its lower-case letter and
// the arrows (the keypad's too, which arrive as the same scan codes) as F, G and H.
std::string_view steeringKey(std::string_view key, const Settings& settings) {
  if (!settings.modernKeys) return key;
  if (key == "f" || isScanKey(key, console::scan::kLeft)) return "F";
  if (key == "g" || isScanKey(key, console::scan::kDown)) return "G";
  if (key == "h" || isScanKey(key, console::scan::kRight)) return "H";
  return key;
}

}  // namespace

void SkierGame::runMainLoop() {
  GameState& s = state_;
  for (;;) {
    if (hooks_.atResumePlace) hooks_.atResumePlace(ResumePlace::kPass, state_);
    con_.setColors(12, 7);
    con_.moveCursor(4, 31);
    const std::string clock = con_.getClock();
    con_.printLine(std::string_view(clock).substr(3, 5));
    con_.setColors(1, 0);

    if (s.useJoystick != 0) {
      con_.setColors(std::nullopt, 0);
      s.joystickX = static_cast<std::int16_t>(con_.readStick(0));
      if (s.joystickX < 70) s.direction = -1;
      if (s.joystickX > 170) s.direction = 1;
      if (s.joystickX > 70 && s.joystickX < 170) s.direction = 0;
    } else {
      s.keyText = con_.pollKey();
      const std::string_view key = steeringKey(s.keyText, settings_);
      if (key == "F") s.direction = -1;
      if (key == "G") s.direction = 0;
      if (key == "H") s.direction = 1;
    }

    s.skierColumn = static_cast<std::int16_t>(s.skierColumn + s.direction);
    if (s.skierColumn < 2) s.skierColumn = 2;
    if (s.skierColumn > 27) s.skierColumn = 27;

    con_.setColors(3);
    drawSkier();

    ++s.tick;
    // Capped before the conversion, so a level past 32767 (131,068 trees) cannot overflow it.
    s.maxTrees =
        s.level >= 10.0f ? std::int16_t{10} : static_cast<std::int16_t>(std::floor(s.level));

    if (advanceTrees()) return;
    bonusStep();
  }
}

void SkierGame::drawSkier() {
  const SkierFigure& figure = state_.direction < 0   ? kLeaningLeft
                              : state_.direction > 0 ? kLeaningRight
                                                     : kStraight;
  const int column = state_.skierColumn + figure.firstColumnOffset;
  con_.moveCursor(19, column);
  con_.printLine(figure.rows[0]);
  con_.moveCursor(20, column);
  con_.printLine(figure.rows[1]);
  con_.moveCursor(21, column);
  con_.printText(figure.rows[2]);
}

}  // namespace game
