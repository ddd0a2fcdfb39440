// SPDX-License-Identifier: GPL-2.0-or-later
// The scout: its own unseen run, played a stretch at a time from a state of its own.
#include "app/replay_scout.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "app/replay_controls.h"
#include "console/console.h"
#include "console/exit_status.h"
#include "game/game.h"
#include "platform/replay/replay_machine.h"

namespace app {
namespace {

// Thrown through the game from its resume place once the stretch is played.
struct StretchPlayed {};

// What the scout's replay stands on: nothing shown, waited for or sounded.
class Unseen final : public console::Machine {
 public:
  console::TimeOfDay startTime() override { return {}; }
  void present(const console::TextPage&, const console::CursorState&, int) override {}
  void waitFrame() override {}
  void pollInput(console::InputSink&, std::int64_t) override {}
  void waitInput(console::InputSink&, std::int64_t) override {}
  void waitForTones(console::ToneSource& tones) override { (void)tones.takeTone(); }
};

// A stretch short enough that a budget in seconds is looked at every millisecond or two.
constexpr std::int64_t kStretch = 4096;

}  // namespace

class ReplayScout::Impl {
 public:
  Impl(ReplayScout& owner, std::unique_ptr<platform::RecordingReader> reader, ReplaySeeker& seeker)
      : owner_(owner),
        seeker_(seeker),
        pace_(reader->pace()),
        settings_(reader->settings()),
        replay_(unseen_, std::move(reader)),
        console_(replay_, pace_),
        at_(startState(console_, replay_, 0)) {
    hooks_.onGameOver = [this](const game::GameState&) {
      ++games_;
      if (owner_.onGameOver) owner_.onGameOver(games_, console_.framesPlayed());
    };
    hooks_.atResumePlace = [this](game::ResumePlace place, const game::GameState& state) {
      const std::int64_t frame = console_.framesPlayed();
      const bool stop = frame >= stopAt_;
      if (!stop && !seeker_.wants(frame)) return;
      RunState here{frame, games_, false, place, state, console_.saveState(), replay_.state()};
      if (seeker_.wants(frame)) seeker_.offer(here);
      if (stop) {
        at_ = std::move(here);
        throw StretchPlayed{};
      }
    };
  }

  void play(std::int64_t frames) {
    // Nothing until the viewer's run has begun: its states are kept from then on.
    const RunState* furthest = seeker_.furthest();
    if (done_ || furthest == nullptr) return;
    // The viewer's run may have got further (played on, or jumped): the scout goes on from there.
    if (furthest->frame > at_.frame) at_ = *furthest;
    if (!replay_.restore(at_.replay)) {
      done_ = true;
      return;
    }
    console_.restoreState(at_.console);
    games_ = at_.games;
    stopAt_ = at_.frame + std::max<std::int64_t>(frames, 1);
    try {
      if (at_.atStart) game::runProgram(console_, settings_, hooks_);
      game::resumeProgram(console_, at_.place, at_.game, settings_, hooks_);
    } catch (const StretchPlayed&) {
    } catch (const console::ProgramEnd&) {
      // The end, Q at a game over, or a fault: the viewer's run meets it in its own time.
      done_ = true;
    }
  }

  bool done() const { return done_; }
  std::int64_t frame() const { return at_.frame; }

 private:
  ReplayScout& owner_;
  ReplaySeeker& seeker_;
  console::Pace pace_;
  game::Settings settings_;
  Unseen unseen_;
  platform::ReplayMachine replay_;
  console::Console console_;
  game::Hooks hooks_;
  RunState at_;  // where the scout stopped: a resume place, or start-up
  std::int64_t stopAt_ = 0;
  int games_ = 0;
  bool done_ = false;
};

ReplayScout::ReplayScout(std::unique_ptr<platform::RecordingReader> reader, ReplaySeeker& seeker)
    : impl_(std::make_unique<Impl>(*this, std::move(reader), seeker)) {}

ReplayScout::~ReplayScout() = default;

void ReplayScout::play(std::int64_t frames) {
  impl_->play(frames);
}

void ReplayScout::play(const ScoutSetup& budget) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::int64_t until = impl_->frame() + budget.frames;
  while (!impl_->done() && impl_->frame() < until) {
    impl_->play(std::min(kStretch, until - impl_->frame()));
    if (budget.seconds > 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= budget.seconds)
      break;
  }
}

bool ReplayScout::done() const {
  return impl_->done();
}

std::int64_t ReplayScout::frame() const {
  return impl_->frame();
}

namespace {

class WaitsWithAScout final : public ScoutingWaits {
 public:
  WaitsWithAScout(console::Machine& frontend, ScoutSetup setup)
      : ScoutingWaits(frontend), setup_(std::move(setup)) {}
  void follow(platform::RecordingReader& replayed,
              ReplaySeeker& seeker,
              std::vector<std::int64_t>* gameOverFrames) override {
    auto again = replayed.readAgain();
    if (!again) return;
    scout_ = std::make_unique<ReplayScout>(std::move(again), seeker);
    if (gameOverFrames != nullptr) {
      scout_->onGameOver = [gameOverFrames](int number, std::int64_t frame) {
        noteGameOverFrame(*gameOverFrames, number, frame);
      };
    }
    if (setup_.made) setup_.made(*scout_);
  }
  void waitFrame() override {
    if (scout_) scout_->play(setup_);
    inner().waitFrame();
  }

 private:
  ScoutSetup setup_;
  std::unique_ptr<ReplayScout> scout_;
};

}  // namespace

std::unique_ptr<ScoutingWaits> makeScoutingWaits(console::Machine& frontend, ScoutSetup setup) {
  return std::make_unique<WaitsWithAScout>(frontend, std::move(setup));
}

}  // namespace app
