// SPDX-License-Identifier: GPL-2.0-or-later
// The session: the machines stacked in their one order, the game run, and its end gathered.
#include "app/session.h"

#include <memory>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/forwarding_machine.h"
#include "game/game.h"
#include "platform/replay/recording_machine.h"
#include "platform/replay/replay_machine.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

// Sits on top of the stack and tells when the line editor waits: waitInput is called only then,
// and the next frame means the answer is in. Everything else passes through untouched.
class QuestionWatch final : public console::ForwardingMachine {
 public:
  QuestionWatch(console::Machine& inner, std::function<void(bool)> onQuestion)
      : ForwardingMachine(inner), onQuestion_(std::move(onQuestion)) {}

  void waitFrame() override {
    answered();
    inner().waitFrame();
  }
  void pollInput(console::InputSink& sink, std::int64_t frame) override {
    answered();
    inner().pollInput(sink, frame);
  }
  void waitInput(console::InputSink& sink, std::int64_t frame) override {
    if (!waiting_) {
      waiting_ = true;
      onQuestion_(true);
    }
    inner().waitInput(sink, frame);
  }

 private:
  void answered() {
    if (!waiting_) return;
    waiting_ = false;
    onQuestion_(false);
  }

  std::function<void(bool)> onQuestion_;
  bool waiting_ = false;
};

}  // namespace

SessionResult runSession(console::Machine& frontend, Session session) {
  // The pace and the settings come from the header: read it, if the caller has not. A fault in it
  // is the replay's to report, as for any other line.
  if (session.replay) session.replay->readHeader();
  // A replay's clock runs at the recorded pace, whatever pace the frontend shows it at.
  const console::Pace pace = session.replay ? session.replay->pace() : session.pace;
  // Nor does a replay take anything that changes play from the command line.
  const game::Settings settings = session.replay ? session.replay->settings() : session.settings;

  // Bottom up: the frontend, the replay feeding it its input, the recorder writing what reaches
  // the console, so that a replay that is recorded again writes the same file.
  SessionResult result;
  console::Machine* top = &frontend;
  // The viewer's keys sit right above the frontend, below everything a jump holds back.
  std::unique_ptr<console::Machine> controls;
  std::vector<std::int64_t> gameOverFrames;  // [N]: the frame game over N began at
  const bool withControls = session.controls != nullptr && session.seeking != nullptr &&
                            session.replay && session.record == nullptr;
  const bool seeking =
      session.replay && session.record == nullptr && (session.at || session.seeking != nullptr);
  // The scout's time comes from the frontend's waits, below everything that holds them back.
  std::unique_ptr<ScoutingWaits> scoutingWaits;
  if (seeking && session.seeking != nullptr && session.scout) {
    scoutingWaits = session.scout(*top, std::move(session.scoutSetup));
    top = scoutingWaits.get();
  }
  if (withControls) {
    ReplayControls::Setup setup;
    setup.recorded = pace;
    setup.shown = session.shownPace;
    setup.startPaused = session.at.has_value() && session.pauseAtSeek;
    setup.games = &result.games;
    setup.gameOverFrames = &gameOverFrames;
    setup.status = session.statusLine;
    controls = session.controls(*top, *session.seeking, setup);
    top = controls.get();
  }
  std::unique_ptr<platform::ReplayMachine> replay;
  std::unique_ptr<platform::RecordingMachine> recorder;
  // Seeking goes around the replay; a recorder writes what is played once, so it goes without.
  std::unique_ptr<ReplaySeeker> seeker;
  if (session.seeking != nullptr && session.knownEnd && !session.seeking->endFrame())
    session.seeking->metEnd(*session.knownEnd);
  if (seeking) {
    seeker = std::make_unique<ReplaySeeker>(*top, session.seeking, session.at, session.stopAtSeek);
    top = &seeker->lower();
  }
  if (session.replay) {
    replay = std::make_unique<platform::ReplayMachine>(*top, std::move(session.replay));
    top = seeker ? &seeker->upper(*replay) : replay.get();
  }
  if (scoutingWaits)
    scoutingWaits->follow(replay->reader(), *seeker, controls ? &gameOverFrames : nullptr);
  if (session.record != nullptr) {
    recorder = std::make_unique<platform::RecordingMachine>(
        *top, *session.record, pace, std::move(session.recordName), settings);
    top = recorder.get();
  }
  std::unique_ptr<QuestionWatch> watch;
  if (session.onQuestion) {
    watch = std::make_unique<QuestionWatch>(*top, std::move(session.onQuestion));
    top = watch.get();
  }

  console::Console console(*top, pace);
  game::Hooks hooks;
  hooks.onGameOver = [&](const game::GameState& state) {
    if (recorder) recorder->writeCheck(console.framesPlayed(), console.page());
    ++result.games;
    if (controls) noteGameOverFrame(gameOverFrames, result.games, console.framesPlayed());
    if (session.onGameOver) {
      session.onGameOver(GameOver{result.games, console.framesPlayed(), state.tick, state.score},
                         state);
    }
  };
  if (session.onGameStart) {
    // A game's first pass is the only one at which it has counted no pass yet.
    hooks.atResumePlace = [&](game::ResumePlace place, const game::GameState& state) {
      if (place == game::ResumePlace::kPass && state.tick == 0)
        session.onGameStart(result.games + 1, console.framesPlayed());
    };
  }
  try {
    if (seeker) seeker->run(console, pace, settings, hooks, result.games);
    game::runProgram(console, settings, hooks);
  } catch (const console::ProgramEnd& end) {
    result.status = end.status;
    result.message = end.message;
  }
  if (recorder) {
    recorder->writeCheck(console.framesPlayed(), console.page());
    recorder->finish(console.framesPlayed());
    // A failure the run did not already end with: the last check or the end line.
    if (auto failure = recorder->failure(); failure && result.message != *failure) {
      if (result.status == console::kExitEnded) result.status = console::kExitRecordingFailed;
      result.message += (result.message.empty() ? "" : "\n") + *failure;
    }
  }
  if (replay && result.status != console::kExitDiverged && !replay->reader().failed()) {
    if (auto diverged = replay->verifyAtEnd(console.framesPlayed(), console.page())) {
      result.status = console::kExitDiverged;
      result.message = *diverged;
    }
  }
  if (replay && result.status == console::kExitEnded) {
    if (auto malformed = replay->readToTheEnd()) {
      result.status = console::kExitRefused;
      result.message = *malformed;
    }
  }
  if (replay && !replay->reader().warning().empty()) {
    const std::string& name = replay->reader().name();
    result.warning = "slivo: " + (name.empty() ? "" : platform::quoted(name) + ": ") +
                     replay->reader().warning();
  }
  result.frames = console.framesPlayed();
  result.page = console.page();
  result.cursor = console.cursor();
  result.border = console.border();
  return result;
}

}  // namespace app
