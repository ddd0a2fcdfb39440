// SPDX-License-Identifier: GPL-2.0-or-later
// The session: the machines stacked in their one order, the game run, and its end gathered.
#include "app/session.h"

#include <memory>
#include <utility>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/forwarding_machine.h"
#include "game/game.h"
#include "platform/replay/recording_machine.h"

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
  SessionResult result;
  // Bottom up: the frontend, the replay feeding it its input, the recorder writing what reaches
  // the console, so that a replay that is recorded again writes the same file.
  std::unique_ptr<ReplayStack> replay;
  if (session.replay && session.watching == nullptr) {
    result.status = console::kExitRefused;
    result.message = "slivo: this program plays no recordings";
    return result;
  }
  if (session.replay) replay = session.watching(frontend, session, result);
  console::Machine* top = replay ? &replay->top() : &frontend;
  const console::Pace pace = replay ? replay->pace() : session.pace;
  const game::Settings settings = replay ? replay->settings() : session.settings;
  std::unique_ptr<platform::RecordingMachine> recorder;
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
    if (replay) replay->gameOver(result.games, console.framesPlayed());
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
    if (replay) replay->run(console, hooks, result.games);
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
  if (replay) replay->finish(console, result);
  result.frames = console.framesPlayed();
  result.page = console.page();
  result.cursor = console.cursor();
  result.border = console.border();
  return result;
}

}  // namespace app
