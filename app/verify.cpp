// SPDX-License-Identifier: GPL-2.0-or-later
// The recording replayed headless, its games and checks told line by line.
#include "app/verify.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/replay_stack.h"
#include "app/session.h"
#include "console/error_report.h"
#include "console/exit_status.h"
#include "console/forwarding_machine.h"
#include "console/machine.h"
#include "platform/headless/headless_frontend.h"

namespace app {
namespace {

// The headless frontend, telling which frame the replay is at: the replay asks it for every
// frame's input before it reads that frame's records.
class FrameWatch final : public console::ForwardingMachine {
 public:
  explicit FrameWatch(console::Machine& inner) : ForwardingMachine(inner) {}
  std::int64_t frame() const { return frame_; }

  void pollInput(console::InputSink& sink, std::int64_t frame) override {
    frame_ = std::max(frame_, frame);
    inner().pollInput(sink, frame);
  }
  void waitInput(console::InputSink& sink, std::int64_t frame) override {
    frame_ = std::max(frame_, frame);
    inner().waitInput(sink, frame);
  }

 private:
  std::int64_t frame_ = 0;
};

// The check lines as they are read: how many, and the first that may lie past the frame the run
// ends at. Frames 1..P-1 are played once the input of frame P is asked for, and the run ends with P
// or P-1 played, so only checks of frame P-1 onward are kept: the first of frame P and the first
// beyond it. The replay reads one record ahead of the frame it plays, so no later check is needed.
class CheckTally {
 public:
  void seen(std::int64_t frame, std::int64_t asked) {
    ++count_;
    forget(asked - 1);
    if (frame <= asked - 1 || pending_[1] || (pending_[0] && *pending_[0] == frame)) return;
    (pending_[0] ? pending_[1] : pending_[0]) = frame;
  }
  std::int64_t count() const { return count_; }
  // The first check past `played`, once the run has ended.
  std::optional<std::int64_t> beyond(std::int64_t played) {
    forget(played);
    return pending_[0];
  }

 private:
  void forget(std::int64_t played) {
    while (pending_[0] && *pending_[0] <= played) {
      pending_[0] = pending_[1];
      pending_[1].reset();
    }
  }
  std::int64_t count_ = 0;
  std::optional<std::int64_t> pending_[2];
};

}  // namespace

Verification verifyRecording(std::unique_ptr<platform::RecordingReader> recording,
                             const std::function<bool(std::string_view)>& out,
                             const std::function<std::string()>& outFailure,
                             const std::function<void(int, std::int64_t)>& onGameStart) {
  platform::HeadlessFrontend headless(recording->pace());
  FrameWatch watch(headless);
  CheckTally checks;
  recording->onRecord([&](const platform::RecordingRecord& record) {
    if (record.kind == platform::RecordingRecord::Kind::kCheck)
      checks.seen(record.frame, watch.frame());
  });

  Verification verification;
  std::optional<std::string> writeFailed;
  const auto say = [&](const std::string& line) {
    if (writeFailed) return false;
    if (out(line)) return true;
    writeFailed = outFailure();
    return false;
  };
  Session session;
  session.replay = std::move(recording);
  session.watching = app::makeReplayStack;
  std::int32_t highest = 0;
  session.onGameOver = [&](const GameOver& over, const game::GameState&) {
    highest = std::max(highest, over.score);
    // Told at once, so that a long file shows its games as they are replayed.
    if (!say("game " + std::to_string(over.number) + ": " + std::to_string(over.passes) +
             " passes, score " + std::to_string(over.score) + "\n")) {
      throw console::ProgramEnd{console::kExitRefused, *writeFailed};
    }
  };
  session.onGameStart = onGameStart;
  const SessionResult result = runSession(watch, std::move(session));
  verification.warning = result.warning;
  if (writeFailed) {
    verification.status = console::kExitRefused;
    verification.message = *writeFailed;
    return verification;
  }
  if (result.status == console::kExitRefused) {
    verification.status = result.status;
    verification.message = result.message;
    return verification;
  }

  // A diverged replay stops after the frame whose check failed.
  std::optional<std::int64_t> failed;
  if (result.status == console::kExitDiverged) {
    failed = result.frames;
  } else {
    failed = checks.beyond(result.frames);
  }
  std::string last = "highest score " + std::to_string(highest) + "\nframes " +
                     std::to_string(result.frames) + "\n";
  if (failed) {
    verification.status = console::kExitDiverged;
    last += "check at frame " + std::to_string(*failed) + " did not hold\n";
  } else {
    last += "checks: all " + std::to_string(checks.count()) + " held\n";
  }
  if (!say(last)) {
    verification.status = console::kExitRefused;
    verification.message = *writeFailed;
  }
  return verification;
}

}  // namespace app
