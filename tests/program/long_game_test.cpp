// SPDX-License-Identifier: GPL-2.0-or-later
// Long games, played by a machine that dodges the trees: the pass count, the score and the
// difficulty go past 32767 without stopping the program or garbling the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "game/skier_game.h"
#include "platform/headless/headless_frontend.h"

namespace {

constexpr int kEndStatus = 77;

// The headless machine with a player who reads the game's state: before each control reading it
// picks the steering that leaves the skier the most room over the next passes, and types it when it
// changes. Trees that start at row 1 cannot reach the skier's rows within 15 passes, so over that
// horizon the trees it sees are all that matter; with ten trees some traps still close beyond it,
// so a game lasts a few thousand passes rather than for ever.
class DodgingMachine final : public console::Machine {
 public:
  explicit DodgingMachine(std::int64_t endAtPass) : endAtPass_(endAtPass) {}
  void watch(game::SkierGame& game) { game_ = &game; }

  void connectTones(console::ToneSource& tones) override { inner_.connectTones(tones); }
  console::TimeOfDay startTime() override { return {}; }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override {
    inner_.present(page, cursor, border);
  }
  void waitFrame() override {}
  void pollInput(console::InputSink& sink, std::int64_t frame) override {
    inner_.pollInput(sink, frame);
    const game::GameState& s = game_->state();
    if (s.tick >= endAtPass_) {
      sink.endRequested(console::EndKind::kStop, kEndStatus, "");
      return;
    }
    const int direction = choose(s);
    if (direction != s.direction) sink.keyTyped(direction < 0 ? "F" : direction > 0 ? "H" : "G");
  }
  void waitInput(console::InputSink& sink, std::int64_t frame) override {
    inner_.waitInput(sink, frame);
  }
  void tonesQueued() override { inner_.tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { inner_.waitForTones(tones); }

 private:
  static constexpr int kHorizon = 15;

  // The collision test of the trees, for a tree at `row` and `column` after it moved.
  static bool hits(int row, int column, int skier) {
    return row > 16 && row < 22 && column + 5 > skier + row - 17 && skier - row + 17 > column - 3;
  }

  bool safe(const game::GameState& s, int skier, int step) const {
    for (int i = 1; i <= s.treeCount; ++i) {
      int row = s.treeRow[static_cast<std::size_t>(i)];
      // Recycled trees (row 23 becomes 1) stay out of reach for the rest of the horizon.
      if (row + step >= 23) continue;
      if (hits(row + step, s.treeColumn[static_cast<std::size_t>(i)], skier)) return false;
    }
    return true;
  }

  // How many columns the skier can still be in, unharmed, at the end of the horizon when it is at
  // `skier` after the first pass: the more, the more room to dodge the trees not yet in sight.
  int roomAhead(const game::GameState& s, int skier) const {
    std::array<bool, 28> reach{};
    reach[static_cast<std::size_t>(skier)] = true;
    for (int step = 2; step <= kHorizon; ++step) {
      std::array<bool, 28> next{};
      for (int c = 2; c <= 27; ++c) {
        if (!reach[static_cast<std::size_t>(c)]) continue;
        for (int d = -1; d <= 1; ++d) {
          const int to = std::clamp(c + d, 2, 27);
          if (safe(s, to, step)) next[static_cast<std::size_t>(to)] = true;
        }
      }
      reach = next;
    }
    return static_cast<int>(std::count(reach.begin(), reach.end(), true));
  }

  int choose(const game::GameState& s) {
    const int current = s.direction;
    int best = current;
    int bestRoom = 0;
    for (int d : {current, 0, 1, -1}) {
      const int next = std::clamp(s.skierColumn + d, 2, 27);
      if (!safe(s, next, 1)) continue;
      const int room = roomAhead(s, next);
      if (room > bestRoom) {
        best = d;
        bestRoom = room;
      }
    }
    return best;
  }

  platform::HeadlessFrontend inner_;
  game::SkierGame* game_ = nullptr;
  std::int64_t endAtPass_;
};

std::string rowText(const console::Console& con, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c)
    out += static_cast<char>(con.page().at(row, c).code);
  return out;
}

struct LongGame {
  DodgingMachine machine;
  console::Console con{machine};
  game::Hooks hooks;
  game::SkierGame game{con, hooks};
  int status = -1;  // -1: the main loop returned at a collision
  std::string message;

  explicit LongGame(std::int64_t endAtPass) : machine(endAtPass) {
    machine.watch(game);
    game.startUp();
    // A new game as startNewGame begins it, with the question already answered (keys).
    game.state().joystickAsked = 1;
    game.resetForNewGame();
    game.drawFixedScreen();
  }
  void play() {
    try {
      game.runMainLoop();
    } catch (const console::ProgramEnd& end) {
      status = end.status;
      message = end.message;
    }
  }
};

TEST(LongGameTest, PassesScoreAndLevelPast32767KeepCountingAndShowInFull) {
  LongGame g(33000);
  game::GameState& s = g.game.state();
  // Where a 16-bit pass count would wrap, a 16-bit score turn negative, and a level past 32767
  // overflow the conversion to maxTrees.
  s.tick = 32700;
  s.score = 32750;
  s.level = 32766.5f;
  g.play();
  ASSERT_TRUE(g.status == kEndStatus || g.status == -1) << g.message;
  EXPECT_GT(s.tick, 32800);
  EXPECT_GT(s.score, 32767);
  EXPECT_GT(s.level, 32767.0f);
  EXPECT_EQ(s.maxTrees, 10);
  const std::string score = std::to_string(s.score);
  EXPECT_EQ(rowText(g.con, 2, 32, static_cast<int>(score.size()) + 2), " " + score + " ");
  std::printf("from pass 32700 to pass %lld: score %d, level %.2f\n",
              static_cast<long long>(s.tick), s.score, static_cast<double>(s.level));
}

TEST(LongGameTest, ALongDodgedGameEndsAtATreeAndNothingElse) {
  LongGame g(1000000);
  g.play();
  const game::GameState& s = g.game.state();
  EXPECT_EQ(g.status, -1) << "the game ended at pass " << s.tick << " with: " << g.message;
  const std::string time = rowText(g.con, 4, 31, 5);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(time[0])) && time[2] == ':') << time;
  std::printf("a dodged game from the start: %lld passes, score %d, time of the game %s\n",
              static_cast<long long>(s.tick), s.score, time.c_str());
}

}  // namespace
