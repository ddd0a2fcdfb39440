// SPDX-License-Identifier: GPL-2.0-or-later
// The replay's part of the session: from the frontend up, the scout's waits, the controls, the
// seeking's lower layer, the replay, the seeking's upper layer.
#include "app/replay_stack.h"

#include <utility>
#include <vector>

#include "console/console.h"
#include "console/exit_status.h"
#include "platform/replay/replay_machine.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

class Stack final : public ReplayStack {
 public:
  Stack(console::Machine& frontend, Session& session, SessionResult& result) {
    // The pace and the settings come from the header: read it, if the caller has not. A fault in
    // it is the replay's to report, as for any other line.
    session.replay->readHeader();
    // A replay's clock runs at the recorded pace, whatever pace the frontend shows it at.
    pace_ = session.replay->pace();
    // Nor does a replay take anything that changes play from the command line.
    settings_ = session.replay->settings();

    console::Machine* top = &frontend;
    const bool withControls =
        session.controls != nullptr && session.seeking != nullptr && session.record == nullptr;
    const bool seeking = session.record == nullptr && (session.at || session.seeking != nullptr);
    // The scout's time comes from the frontend's waits, below everything that holds them back.
    if (seeking && session.seeking != nullptr && session.scout) {
      scoutingWaits_ = session.scout(*top, std::move(session.scoutSetup));
      top = scoutingWaits_.get();
    }
    // The viewer's keys sit right above the frontend, below everything a jump holds back.
    if (withControls) {
      ReplayControls::Setup setup;
      setup.recorded = pace_;
      setup.shown = session.shownPace;
      setup.startPaused = session.at.has_value() && session.pauseAtSeek;
      setup.games = &result.games;
      setup.gameOverFrames = &gameOverFrames_;
      setup.status = session.statusLine;
      controls_ = session.controls(*top, *session.seeking, setup);
      top = controls_.get();
    }
    // Seeking goes around the replay; a recorder writes what is played once, so it goes without.
    if (session.seeking != nullptr && session.knownEnd && !session.seeking->endFrame())
      session.seeking->metEnd(*session.knownEnd);
    if (seeking) {
      seeker_ =
          std::make_unique<ReplaySeeker>(*top, session.seeking, session.at, session.stopAtSeek);
      top = &seeker_->lower();
    }
    replay_ = std::make_unique<platform::ReplayMachine>(*top, std::move(session.replay));
    top_ = seeker_ ? &seeker_->upper(*replay_) : replay_.get();
    if (scoutingWaits_)
      scoutingWaits_->follow(replay_->reader(), *seeker_, controls_ ? &gameOverFrames_ : nullptr);
  }

  const console::Pace& pace() const override { return pace_; }
  const game::Settings& settings() const override { return settings_; }
  console::Machine& top() override { return *top_; }

  void gameOver(int games, std::int64_t frame) override {
    if (controls_) noteGameOverFrame(gameOverFrames_, games, frame);
  }

  void run(console::Console& console, const game::Hooks& hooks, int& games) override {
    if (seeker_) seeker_->run(console, pace_, settings_, hooks, games);
  }

  void finish(const console::Console& console, SessionResult& result) override {
    if (result.status != console::kExitDiverged && !replay_->reader().failed()) {
      if (auto diverged = replay_->verifyAtEnd(console.framesPlayed(), console.page())) {
        result.status = console::kExitDiverged;
        result.message = *diverged;
      }
    }
    if (result.status == console::kExitEnded) {
      if (auto malformed = replay_->readToTheEnd()) {
        result.status = console::kExitRefused;
        result.message = *malformed;
      }
    }
    if (!replay_->reader().warning().empty()) {
      const std::string& name = replay_->reader().name();
      result.warning = "slivo: " + (name.empty() ? "" : platform::quoted(name) + ": ") +
                       replay_->reader().warning();
    }
  }

 private:
  console::Pace pace_;
  game::Settings settings_;
  console::Machine* top_ = nullptr;
  std::unique_ptr<console::Machine> controls_;
  std::vector<std::int64_t> gameOverFrames_;  // [N]: the frame game over N began at
  std::unique_ptr<ScoutingWaits> scoutingWaits_;
  std::unique_ptr<platform::ReplayMachine> replay_;
  std::unique_ptr<ReplaySeeker> seeker_;
};

}  // namespace

std::unique_ptr<ReplayStack> makeReplayStack(console::Machine& frontend,
                                             Session& session,
                                             SessionResult& result) {
  return std::make_unique<Stack>(frontend, session, result);
}

}  // namespace app
