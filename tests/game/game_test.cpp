// SPDX-License-Identifier: GPL-2.0-or-later
// Scenarios of the game on a scripted machine: the screen it draws, its rules, and its random
// draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/scan_codes.h"
#include "game/skier_game.h"
#include "tests/support/scripted_machine.h"

namespace game {
namespace {

using console::Console;
using console::InputSink;
using console::ProgramEnd;
using FakeMachine = slivo_test::ScriptedMachine;

std::string text(const Console& con, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c)
    out += static_cast<char>(con.page().at(row, c).code);
  return out;
}

// A key for a test's message: a scan-code key as \0 and its code.
std::string shownKey(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    return "\\0+" + std::to_string(static_cast<unsigned char>(key[1]));
  }
  return key;
}

std::uint8_t attr(const Console& con, int row, int column) {
  return con.page().at(row, column).attr;
}

// A console and a game on a fresh scripted machine, started up and past the question (answer "N").
struct Fixture {
  FakeMachine machine;
  std::unique_ptr<Console> con;
  std::unique_ptr<SkierGame> game;
  Hooks hooks;

  explicit Fixture(const std::string& answer = "N", const Settings& settings = {}) {
    machine.typeLine(answer + "\r");
    con = std::make_unique<Console>(machine);
    game = std::make_unique<SkierGame>(*con, hooks, settings);
    game->startUp();
  }
  GameState& s() { return game->state(); }
  // startNewGame's reset, the question on the first game, and the fixed screen.
  void beginGame() {
    game->resetForNewGame();
    if (s().joystickAsked != 1) game->askJoystick();
    game->drawFixedScreen();
  }
};

TEST(FixedScreenTest, PanelLinesHaveTheirLengthsAndTheLogoOnlyUsesBlankCellsOfItsBox) {
  const auto& lines = panelLines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].size(), k == 22 ? 50u : 51u) << k;
    EXPECT_EQ(static_cast<unsigned char>(lines[k][0]), 179) << k;
  }
  int logoCells = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    for (std::size_t p = 0; p < lines[k].size(); ++p) {
      const auto c = static_cast<unsigned char>(lines[k][p]);
      if (c != 219 && c != 220 && c != 223) continue;
      ++logoCells;
      EXPECT_TRUE(k >= 6 && k <= 13 && p >= 13 && p <= 42) << k << "," << p;
    }
  }
  EXPECT_GT(logoCells, 40);
  EXPECT_EQ(lines[14].substr(17, 13), "by TRAVENZOLI");
  EXPECT_EQ(lines[6][23], '\\');
  EXPECT_EQ(lines[8][32], '/');
}

TEST(FixedScreenTest, TheFirstGameAndALaterOneDifferInColours) {
  Fixture f;
  f.beginGame();
  Console& con = *f.con;
  // First game: panel black on light grey, the border invisible, the bar light grey.
  EXPECT_EQ(text(con, 1, 30, 6), "\xB3PUNTI");
  EXPECT_EQ(attr(con, 1, 30), 0x70);
  EXPECT_EQ(attr(con, 24, 79), 0x70);
  EXPECT_EQ(attr(con, 25, 1), 0x70);
  EXPECT_EQ(attr(con, 25, 79), 0x70);
  EXPECT_EQ(text(con, 1, 1, 1), "\xB3");
  EXPECT_EQ(attr(con, 1, 1), 0x00);
  // Nothing in column 80 of rows 24 and 25, and nothing scrolled.
  EXPECT_EQ(attr(con, 24, 80), 0x07);
  EXPECT_EQ(attr(con, 25, 80), 0x07);
  EXPECT_EQ(text(con, 13, 30, 2), "\xB3 ");  // the question lies under panel line 12
  EXPECT_EQ(con.cursor().row, 24);
  EXPECT_EQ(con.cursor().column, 2);

  // The restart's colours, then a later game.
  con.setColors(0, 0);
  con.clearScreen();
  con.setColors(7, 0);
  f.beginGame();
  EXPECT_EQ(attr(con, 1, 30), 0x07);
  EXPECT_EQ(attr(con, 25, 1), 0x77);
  EXPECT_EQ(attr(con, 1, 1), 0x07);
  EXPECT_EQ(attr(con, 24, 80), 0x00);
}

TEST(AskJoystickTest, OnlyAnAnswerBeginningWithCapitalYSelectsTheJoystick) {
  const struct {
    const char* answer;
    int useJoystick;
  } cases[] = {{"Y", 1}, {"YES", 1}, {"  Yes", 1}, {"y", 0}, {"N", 0}, {"", 0}, {"no", 0}};
  for (const auto& c : cases) {
    Fixture f(c.answer);
    f.game->askJoystick();
    EXPECT_EQ(f.s().useJoystick, c.useJoystick) << c.answer;
    EXPECT_EQ(f.s().joystickAsked, 1);
    EXPECT_EQ(text(*f.con, 13, 39, 22), "VUOI USARE IL JOYSTICK");
  }
}

TEST(StartUpTest, SeedsFromSecondsTimesMinutes) {
  FakeMachine machine;
  machine.start.hundredths = ((10 * 60 + 7) * 60 + 45) * 100;
  Console con(machine);
  Hooks hooks;
  SkierGame game(con, hooks);
  game.startUp();
  console::RandomNumbers expected;
  expected.seed(315);
  EXPECT_EQ(con.nextRandom(), expected.next());
  EXPECT_EQ(con.border(), 7);
}

TEST(MainLoopTest, TheFirstPassDrawsTheTreeAndTheBonusMarker) {
  Fixture f;
  f.beginGame();
  // A second tree waiting just above the skier ends the loop after exactly one pass.
  f.s().treeCount = 2;
  f.s().treeRow[2] = 16;
  f.s().treeColumn[2] = 22;  // d = 2 at row 17 hits, clear of the skier's characters
  f.game->runMainLoop();
  const Console& con = *f.con;
  EXPECT_EQ(text(con, 1, 12, 1), " ");
  EXPECT_EQ(text(con, 2, 11, 3), " \xBA ");
  EXPECT_EQ(text(con, 3, 10, 5), " /\xBA\\ ");
  EXPECT_EQ(text(con, 4, 10, 5), "//\xBA\\\\");
  EXPECT_EQ(attr(con, 2, 12), 0x02);
  EXPECT_EQ(text(con, 19, 20, 2), " O");
  EXPECT_EQ(text(con, 20, 20, 3), "-\xBA-");
  EXPECT_EQ(text(con, 4, 31, 5), "00:00");
  EXPECT_EQ(f.s().tick, 1);
  // The hit came in the tree step: no bonus step in that pass.
  EXPECT_EQ(text(con, 3, 15, 5), "     ");
}

TEST(MainLoopTest, KeysSteerUpperCaseOnlyAndTheSkierStaysInItsBounds) {
  const struct {
    std::string key;
    int direction;
  } cases[] = {
      {"F", -1}, {"G", 0}, {"H", 1}, {"f", 1}, {"g", 1}, {"h", 1}, {std::string{'\0', 'H'}, 1},
      {"FF", 1}, {"", 1}};
  for (const auto& c : cases) {
    Fixture f;
    f.beginGame();
    f.s().direction = 1;
    if (!c.key.empty()) f.machine.keyAt(1, c.key);
    f.s().treeCount = 2;
    f.s().treeRow[2] = 19;
    f.s().treeColumn[2] = static_cast<std::int16_t>(
        20 + c.direction - 1);  // a tree that meets the skier after its move
    f.game->runMainLoop();
    EXPECT_EQ(f.s().direction, c.direction) << c.key;
    EXPECT_EQ(f.s().skierColumn, 20 + c.direction) << c.key;
  }
}

TEST(MainLoopTest, ModernKeysSteerWithLowerCaseLettersAndArrowsOnlyUnderTheSetting) {
  constexpr int kNone = 2;  // the key does not steer: the direction stays
  const struct {
    std::string key;
    int classic;
    int modern;
  } cases[] = {
      {"F", -1, -1},
      {"G", 0, 0},
      {"H", 1, 1},
      {"f", kNone, -1},
      {"g", kNone, 0},
      {"h", kNone, 1},
      {console::scan::keyText(console::scan::kLeft), kNone, -1},
      {console::scan::keyText(console::scan::kDown), kNone, 0},
      {console::scan::keyText(console::scan::kRight), kNone, 1},
      {console::scan::keyText(console::scan::kUp), kNone, kNone},
      {console::scan::keyText(console::scan::kCentre), kNone, kNone},
      {"K", kNone, kNone},  // the scan code of Left, but typed as a letter
      {"P", kNone, kNone},
      {"j", kNone, kNone},
  };
  for (const auto& c : cases) {
    for (const bool modern : {false, true}) {
      // From both sides, so that a key that steers is told apart from one that leaves it be.
      for (const int start : {-1, 1}) {
        Settings settings;
        settings.modernKeys = modern;
        Fixture f("N", settings);
        f.beginGame();
        f.s().direction = static_cast<std::int16_t>(start);
        f.machine.keyAt(1, c.key);
        const int steers = modern ? c.modern : c.classic;
        const int expected = steers == kNone ? start : steers;
        f.s().treeCount = 2;
        f.s().treeRow[2] = 19;
        f.s().treeColumn[2] = static_cast<std::int16_t>(20 + expected - 1);
        f.game->runMainLoop();
        const std::string what =
            shownKey(c.key) + (modern ? " modern" : " classic") + " from " + std::to_string(start);
        EXPECT_EQ(f.s().direction, expected) << what;
        EXPECT_EQ(f.s().skierColumn, 20 + expected) << what;
        EXPECT_EQ(f.s().keyText, c.key) << what;  // the key as typed, whatever it steered
      }
    }
  }
}

TEST(GameOverTest, ModernKeysLeaveEveryKeyItsRoleAtTheGameOver) {
  const struct {
    std::string key;
    bool quits;
  } cases[] = {{"q", true},
               {"Q", true},
               {"f", false},
               {"h", false},
               {console::scan::keyText(console::scan::kLeft), false},
               {console::scan::keyText(console::scan::kDown), false}};
  for (const auto& c : cases) {
    Settings settings;
    settings.modernKeys = true;
    Fixture f("N", settings);
    f.beginGame();
    f.machine.keyAt(3, c.key);
    bool quit = false;
    try {
      f.game->runGameOver();
    } catch (const ProgramEnd&) {
      quit = true;
    }
    EXPECT_EQ(quit, c.quits) << shownKey(c.key);
    if (!c.quits) {
      EXPECT_EQ(f.s().keyText, c.key);
    }
  }
}

TEST(MainLoopTest, JoystickThresholdsKeepTheDirectionAtExactly70And170) {
  const struct {
    std::uint8_t x;
    int direction;
  } cases[] = {{69, -1}, {70, 1}, {71, 0}, {169, 0}, {170, 1}, {171, 1}, {0, -1}, {255, 1}};
  for (const auto& c : cases) {
    Fixture f("Y");
    f.beginGame();
    f.s().direction = 1;
    f.machine.at(1, [&](InputSink& s) { s.stickMoved({c.x, 0, 0, 0}); });
    f.s().treeCount = 2;
    f.s().treeRow[2] = 19;
    f.s().treeColumn[2] = static_cast<std::int16_t>(20 + c.direction - 1);
    f.game->runMainLoop();
    EXPECT_EQ(f.s().direction, c.direction) << int(c.x);
  }
}

TEST(TreesTest, CollisionZone) {
  // d = treeColumn - skierColumn at the tree's row after its move.
  const struct {
    int row;
    int d;
    bool hit;
  } cases[] = {{16, 0, false},  {17, -5, false}, {17, -4, true}, {17, 2, true},   {17, 3, false},
               {18, -4, false}, {18, -3, true},  {18, 1, true},  {18, 2, false},  {19, -3, false},
               {19, -2, true},  {19, 0, true},   {19, 1, false}, {20, -2, false}, {20, -1, true},
               {20, 0, false},  {21, -1, false}, {21, 0, false}, {22, -1, false}};
  for (const auto& c : cases) {
    Fixture f;
    f.beginGame();
    f.s().skierColumn = 12;
    f.s().maxTrees = 1;
    f.s().treeRow[1] = static_cast<std::int16_t>(c.row - 1);
    f.s().treeColumn[1] = static_cast<std::int16_t>(12 + c.d);
    EXPECT_EQ(f.game->advanceTrees(), c.hit) << "row " << c.row << " d " << c.d;
  }
}

TEST(TreesTest, TwoTreesRecycledInOnePassEachScoreAndDrawTheirOwnColumn) {
  Fixture f;
  f.beginGame();
  GameState& s = f.s();
  s.treeCount = 2;
  s.maxTrees = 2;
  s.treeRow[1] = 22;
  s.treeRow[2] = 22;
  s.treeColumn[1] = 4;
  s.treeColumn[2] = 20;
  console::RandomNumbers mirror;
  mirror.seed(0);  // the fixture's machine starts at 00:00:00: seed 0
  const auto columnFrom = [](float r) { return static_cast<int>(std::floor(r * 24.0f)) + 2; };
  const int first = columnFrom(mirror.next());
  mirror.next();  // tree 1's chance
  const int second = columnFrom(mirror.next());
  EXPECT_FALSE(f.game->advanceTrees());
  EXPECT_EQ(s.score, 20);
  EXPECT_EQ(s.level, 1.5f);
  EXPECT_EQ(s.treeRow[1], 1);
  EXPECT_EQ(s.treeColumn[1], first);
  EXPECT_EQ(s.treeColumn[2], second);
  EXPECT_EQ(text(*f.con, 2, 32, 4), " 20 ");
  EXPECT_EQ(text(*f.con, 23, 2, 28), std::string(28, ' '));
  EXPECT_EQ(text(*f.con, 1, s.treeColumn[2] + 1, 3), " \xBA ");
}

TEST(TreesTest, DrawsTreesFirstThenTheBonusTwoAndAddsTreesOnlyWithRoom) {
  Fixture f;
  f.beginGame();
  GameState& s = f.s();
  s.treeCount = 3;
  for (int i = 1; i <= 3; ++i) {
    s.treeRow[static_cast<std::size_t>(i)] = 2;
    s.treeColumn[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(2 + 5 * i);
  }
  s.maxTrees = 3;  // no room: one draw a tree
  s.tick = 5;      // k = 5: the marker is drawn, two more draws
  console::RandomNumbers mirror;
  mirror.seed(0);
  for (int i = 0; i < 5; ++i)
    mirror.next();
  const float sixth = mirror.next();
  EXPECT_FALSE(f.game->advanceTrees());
  f.game->bonusStep();
  EXPECT_EQ(f.con->nextRandom(), sixth);
  EXPECT_EQ(s.treeCount, 3);
  s.tick = 30;  // k = 30: no marker, no draw
  f.game->bonusStep();
  EXPECT_EQ(f.con->nextRandom(), mirror.next());
}

TEST(BonusTest, PickupAtK17ForSkierColumns12To19) {
  const struct {
    int column;
    bool pickup;
  } cases[] = {{11, false}, {12, true}, {19, true}, {20, false}};
  for (const auto& c : cases) {
    Fixture f;
    f.beginGame();
    f.machine.drainTones();
    f.s().tick = 167;
    f.s().skierColumn = static_cast<std::int16_t>(c.column);
    f.game->bonusStep();
    EXPECT_EQ(f.s().score, c.pickup ? 100 : 0) << c.column;
    EXPECT_EQ(f.machine.drainTones().size(), c.pickup ? 14u : 0u) << c.column;
    EXPECT_EQ(text(*f.con, 19, 15, 5), " 100 ");
    if (c.pickup) {
      EXPECT_EQ(text(*f.con, 2, 32, 5), " 100 ");
    }
  }
}

TEST(BonusTest, TheMarkersRowsAndBlanking) {
  Fixture f;
  f.beginGame();
  f.con->moveCursor(1, 15);
  f.con->printText("XXXXX");
  f.s().tick = 150;
  f.game->bonusStep();
  EXPECT_EQ(text(*f.con, 2, 15, 5), " 100 ");
  EXPECT_EQ(text(*f.con, 1, 15, 5), "     ");
  EXPECT_EQ(attr(*f.con, 1, 15), 0x05);
  const std::uint8_t a = attr(*f.con, 2, 16);
  EXPECT_GE(a & 0x0F, 7);
  EXPECT_LE(a & 0x0F, 14);
  EXPECT_LE(a >> 4, 6);
}

TEST(BonusTest, LongGamesKeepTheCycleAndTheScoreCountsOn) {
  Fixture f;
  f.beginGame();
  f.s().skierColumn = 15;
  f.s().score = 32700;
  int pickups = 0;
  // Past the pass where a 16-bit count would wrap: the marker keeps its 150-pass cycle.
  for (std::int64_t tick = 32700; tick < 33300; ++tick) {
    f.s().tick = tick;
    const std::int32_t before = f.s().score;
    f.game->bonusStep();
    if (f.s().score != before) {
      ++pickups;
      EXPECT_EQ(tick % 150, 17);
    }
  }
  EXPECT_EQ(pickups, 4);
  EXPECT_EQ(f.s().score, 33100);
  EXPECT_EQ(text(*f.con, 2, 32, 7), " 33100 ");
}

TEST(MainLoopTest, ALevelFarPastTheCapStillGivesTenTrees) {
  Fixture f;
  f.beginGame();
  f.s().level = 40000.0f;
  f.s().treeRow[1] = 19;
  f.s().treeColumn[1] = 19;
  f.game->runMainLoop();
  EXPECT_EQ(f.s().maxTrees, 10);
}

std::string keyOf(const char* k) {
  return std::string(k, k[0] == '\0' ? 2 : std::strlen(k));
}

TEST(GameOverTest, QOrQuitsEveryOtherKeyRestartsAndTheFlushDropsEarlierKeys) {
  const struct {
    const char* key;
    bool quits;
  } cases[] = {{"Q", true},    {"q", true},     {"x", false}, {"\0H", false},
               {"\0;", false}, {"\x03", false}, {" ", false}};
  for (const auto& c : cases) {
    Fixture f;
    f.beginGame();
    f.machine.keyAt(1, "Q");  // typed during the game: flushed
    f.machine.keyAt(3, keyOf(c.key));
    bool quit = false;
    try {
      f.game->runGameOver();
    } catch (const ProgramEnd& end) {
      quit = true;
      EXPECT_EQ(end.status, 0);
      EXPECT_EQ(f.con->cursor().row, 13);
    }
    EXPECT_EQ(quit, c.quits) << c.key;
    if (!c.quits) {
      EXPECT_EQ(attr(*f.con, 1, 30), 0x00);  // cleared in black
      EXPECT_EQ(f.s().keyText, keyOf(c.key));
    }
  }
}

TEST(GameOverTest, ShowsTheMessageOverTheLastPicture) {
  Fixture f;
  f.beginGame();
  bool heard = false;
  f.hooks.onGameOver = [&](const GameState&) {
    heard = true;
    EXPECT_EQ(text(*f.con, 10, 10, 9), "SEI MORTO");
    EXPECT_EQ(text(*f.con, 11, 5, 23), "UN TASTO PER CONTINUARE");
    EXPECT_EQ(text(*f.con, 12, 10, 12), "Q ED ESCI   ");
    EXPECT_EQ(attr(*f.con, 10, 10), 0x0C);
  };
  f.machine.keyAt(2, "q");
  EXPECT_THROW(f.game->runGameOver(), ProgramEnd);
  EXPECT_TRUE(heard);
}

TEST(GameOverTest, JoystickButtonsRestart) {
  // Frames played when the restart came; `gamePolls` control readings of a game come first.
  auto framesToRestart = [](const std::function<void(FakeMachine&)>& script, bool earlierGameOver,
                            int gamePolls) {
    Fixture f;
    f.beginGame();
    if (earlierGameOver) f.con->enableButtons();
    script(f.machine);
    f.machine.keyAt(20, "x");
    for (int i = 0; i < gamePolls; ++i)
      f.con->pollKey();
    f.game->runGameOver();
    return f.con->framesPlayed();
  };
  auto button = [](std::int64_t frame, int b, bool down) {
    return [=](FakeMachine& m) { m.at(frame, [=](InputSink& s) { s.buttonChanged(b, down); }); };
  };
  // A's second button held restarts at once; A's first does nothing.
  EXPECT_EQ(framesToRestart(button(3, 3, true), false, 0), 3);
  EXPECT_EQ(framesToRestart(button(3, 1, true), false, 0), 20);
  // B's first pressed and released during a game after an earlier game over stays latched and
  // restarts in the first cycle of the wait (the flush is frame 4, the first cycle frame 5).
  auto pressDuringGame = [](FakeMachine& m) {
    m.at(1, [](InputSink& s) { s.buttonChanged(2, true); });
    m.at(2, [](InputSink& s) { s.buttonChanged(2, false); });
  };
  EXPECT_EQ(framesToRestart(pressDuringGame, true, 3), 5);
  // At the first game over no latch can have been set during the game.
  EXPECT_EQ(framesToRestart(pressDuringGame, false, 3), 20);
}

TEST(NewGameTest, DirectionIsCarriedIntoTheNextGame) {
  Fixture f;
  f.beginGame();
  f.s().direction = -1;
  f.beginGame();
  f.s().treeCount = 2;
  f.s().treeRow[2] = 19;
  f.s().treeColumn[2] = 18;
  f.game->runMainLoop();
  EXPECT_EQ(f.s().skierColumn, 19);
  EXPECT_EQ(text(*f.con, 19, 19, 4), "\\ O ");
}

}  // namespace
}  // namespace game
