// SPDX-License-Identifier: GPL-2.0-or-later
// Seeking in a replay: kept states, jumps that play their way to the target unseen.
#include "app/replay_seeking.h"

#include <cmath>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/forwarding_machine.h"
#include "game/game.h"
#include "platform/replay/replay_machine.h"
#include "platform/shared/locale_free_number.h"

namespace app {
namespace {

std::optional<std::int64_t> digits(std::string_view text, std::int64_t max) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;

// Thrown through the game and the console from the machine when a jump is to start: the run is
// abandoned where it is, and taken up again from a kept state.
struct JumpNow {};

}  // namespace

std::optional<SeekPosition> parseSeekPosition(std::string_view text) {
  using Kind = SeekPosition::Kind;
  if (text == "end") return SeekPosition{Kind::kEnd, 0};
  if (text.substr(0, 9) == "gameover:") {
    auto n = digits(text.substr(9), kMaxPosition);
    if (!n || *n == 0) return std::nullopt;
    return SeekPosition{Kind::kGameOver, *n};
  }
  if (text.find(':') == std::string_view::npos) {
    auto frame = digits(text, kMaxPosition);
    if (!frame) return std::nullopt;
    return SeekPosition{Kind::kFrame, *frame};
  }
  // [H:]MM:SS[.s]
  std::int64_t fraction = 0;
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::string_view decimals = text.substr(dot + 1);
    if (decimals.empty() || !digits(decimals, kMaxPosition * 10)) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
      fraction = fraction * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    text = text.substr(0, dot);
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() > 3) return std::nullopt;
  std::int64_t seconds = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool first = i == 0;
    if (!first && parts[i].size() != 2) return std::nullopt;
    auto part = digits(parts[i], first ? 1'000'000'000 : 59);
    if (!part) return std::nullopt;
    seconds = seconds * 60 + *part;
  }
  return SeekPosition{Kind::kTime, seconds * 1000 + fraction};
}

std::int64_t frameAtTime(std::int64_t milliseconds, console::Pace pace) {
  // A hair over, so that the time a frame begins at counts as in it despite the rounding.
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(milliseconds) * pace.framesPerSecond() / 1000.0 + 1e-9));
}

RunState startState(const console::Console& console,
                    const platform::ReplayMachine& replay,
                    int games) {
  RunState state{0,
                 games,
                 true,
                 game::ResumePlace::kPass,
                 game::GameState{},
                 console.saveState(),
                 replay.state()};
  return state;
}

class ReplaySeeker::Impl {
 public:
  Impl(console::Machine& frontend,
       SeekControl* control,
       std::optional<SeekPosition> at,
       bool stopAtTarget)
      : lower_(frontend), upper_(*this), control_(control), stopAtTarget_(stopAtTarget) {
    if (at) {
      target_ = Target{*at, true};
      lower_.quiet = true;
    }
  }

  // The layer between the replay and the frontend: while a jump plays, nothing reaches the
  // frontend but its way out.
  class Lower final : public console::ForwardingMachine {
   public:
    explicit Lower(console::Machine& inner) : ForwardingMachine(inner) {}
    void present(const console::TextPage& page,
                 const console::CursorState& cursor,
                 int border) override {
      held_ = Held{&page, cursor, border};
      if (!quiet) inner().present(page, cursor, border);
    }
    void waitFrame() override {
      if (!quiet) inner().waitFrame();
    }
    void pollInput(console::InputSink& sink, std::int64_t frame) override {
      if (!quiet) return inner().pollInput(sink, frame);
      // A signal or a closed window still ends the run while a long jump plays.
      if (frame % 4096 == 0) inner().pollEnd(sink, frame);
    }
    void tonesQueued() override {
      if (!quiet) inner().tonesQueued();
    }
    void waitForTones(console::ToneSource& tones) override {
      if (!quiet) return inner().waitForTones(tones);
      (void)tones.takeTone();
    }

    // The jump has reached its frame: the page held back is shown.
    void speakUp() {
      quiet = false;
      if (held_.page != nullptr) inner().present(*held_.page, held_.cursor, held_.border);
    }

    bool quiet = false;

   private:
    struct Held {
      const console::TextPage* page = nullptr;
      console::CursorState cursor;
      int border = 0;
    };
    Held held_;
  };

  // What reaches the console from the replay, but for the end it asks for once its last frame is
  // played: the viewer may still jump from there, or be paused on it. Without a replay, what the
  // frontend says at the last frame: only its end, as the replay passes it on.
  class EndWatch final : public console::InputSink {
   public:
    EndWatch(console::InputSink& target, const platform::ReplayMachine* replay)
        : target_(target), replay_(replay) {}
    void keyTyped(std::string_view keyText) override {
      if (replay_ != nullptr) target_.keyTyped(keyText);
    }
    void stickMoved(const console::StickCounts& counts) override {
      if (replay_ != nullptr) target_.stickMoved(counts);
    }
    void buttonChanged(int button, bool down) override {
      if (replay_ != nullptr) target_.buttonChanged(button, down);
    }
    void endRequested(console::EndKind kind, int status, std::string message) override {
      if (replay_ != nullptr && replay_->atItsEnd()) {
        held = true;
        return;
      }
      passed = true;
      target_.endRequested(kind, status, std::move(message));
    }
    bool held = false;    // the replay's own end
    bool passed = false;  // another end (the viewer's, a fault), which wins

   private:
    console::InputSink& target_;
    const platform::ReplayMachine* replay_;
  };

  // The layer between the console and the replay: the jumps start and end here.
  class Upper final : public console::Machine {
   public:
    explicit Upper(Impl& engine) : engine_(engine) {}
    void connectTones(console::ToneSource& tones) override { replay().connectTones(tones); }
    void disconnectTones() override { replay().disconnectTones(); }
    console::TimeOfDay startTime() override { return replay().startTime(); }
    void present(const console::TextPage& page,
                 const console::CursorState& cursor,
                 int border) override {
      replay().present(page, cursor, border);
    }
    void waitFrame() override { replay().waitFrame(); }
    void pollInput(console::InputSink& sink, std::int64_t frame) override {
      if (engine_.atFrame(sink, frame)) return;
      if (!engine_.holdsItsEnd()) return replay().pollInput(sink, frame);
      EndWatch watch(sink, &replay());
      replay().pollInput(watch, frame);
      if (watch.held && !watch.passed) engine_.atItsEnd(sink, frame);
    }
    void waitInput(console::InputSink& sink, std::int64_t frame) override {
      replay().waitInput(sink, frame);
    }
    void tonesQueued() override { replay().tonesQueued(); }
    void waitForTones(console::ToneSource& tones) override { replay().waitForTones(tones); }
    void pollEnd(console::InputSink& sink, std::int64_t frame) override {
      replay().pollEnd(sink, frame);
    }
    void silence() override { replay().silence(); }

    platform::ReplayMachine* replay_ = nullptr;

   private:
    platform::ReplayMachine& replay() { return *replay_; }
    Impl& engine_;
  };

  [[noreturn]] void run(console::Console& console,
                        console::Pace pace,
                        const game::Settings& settings,
                        const game::Hooks& hooks,
                        int& gamesPlayed);

  Lower lower_;
  Upper upper_;

 private:
  using Kept = RunState;
  struct Target {
    SeekPosition position;
    bool fromCommandLine = false;
  };

  // Called at every control reading, before the replay's: true when the run is to end here.
  bool atFrame(console::InputSink& sink, std::int64_t frame);
  // Whether the replay's own end waits for the controls: with controls, once the jump is over.
  bool holdsItsEnd() const { return control_ != nullptr && !lower_.quiet; }
  // The replay has played its last frame and shows it: a jump asked for is taken from here, a
  // paused replay waits here for its keys, and one that plays on ends.
  void atItsEnd(console::InputSink& sink, std::int64_t frame);
  // Takes up the jump asked for, if any, from the frame shown: throws JumpNow when it goes back
  // to a kept state; returns when it plays on from here, landed here, or was refused.
  void startJump(std::int64_t played);
  void keep(game::ResumePlace place, const game::GameState& state);

 public:
  bool wants(std::int64_t frame) const {
    return !kept_.empty() && frame >= nextKeep_ && frame > kept_.back().frame;
  }
  void offer(Kept state);
  const Kept* furthest() const { return kept_.empty() ? nullptr : &kept_.back(); }

 private:
  // Where the jump to `position` starts from: the index of a kept state, or -1 to play on from
  // where the run is. Nothing, with the reason, when it cannot be made.
  std::optional<int> startOf(const SeekPosition& position, std::string& why) const;
  bool reached(std::int64_t played) const;
  std::string endsAt(std::int64_t endFrame) const;
  void land(std::int64_t frame);
  // Restores the kept state `index` for the jump under way; false when the replay cannot go back.
  bool restore(int index);
  platform::ReplayMachine& replay() { return *upper_.replay_; }

  SeekControl* control_;
  bool stopAtTarget_;
  console::Console* console_ = nullptr;
  int* games_ = nullptr;
  std::vector<Kept> kept_;
  std::int64_t spacing_ = kFirstSpacing;
  std::int64_t nextKeep_ = 0;
  std::optional<Target> target_;
  std::optional<int> restartFrom_;   // the kept state the jump thrown restores
  std::int64_t gameOverFrame_ = -1;  // of the game over a kGameOver target waits for
  std::optional<std::int64_t> shown_;
  std::optional<int> gamesAtEnd_;  // the game overs of the whole run, once its end was met
  console::Pace pace_;
};

bool ReplaySeeker::Impl::reached(std::int64_t played) const {
  const SeekPosition& at = target_->position;
  switch (at.kind) {
    case SeekPosition::Kind::kFrame:
      return played >= at.value;
    case SeekPosition::Kind::kTime:
      return played >= frameAtTime(at.value, pace_);
    case SeekPosition::Kind::kGameOver:
      return gameOverFrame_ >= 0 && played >= gameOverFrame_;
    case SeekPosition::Kind::kEnd:
      return false;  // the replay's own end shows it
  }
  return false;
}

void ReplaySeeker::Impl::land(std::int64_t frame) {
  lower_.speakUp();
  target_.reset();
  shown_ = frame;
  if (control_ != nullptr) control_->landed(frame);
}

bool ReplaySeeker::Impl::atFrame(console::InputSink& sink, std::int64_t frame) {
  const std::int64_t played = frame - 1;
  if (lower_.quiet) {
    if (!target_ || !reached(played)) return false;
    land(played);
    if (stopAtTarget_) {
      sink.endRequested(console::EndKind::kStop, console::kExitEnded, "");
      return true;
    }
    return false;
  }
  shown_ = played;
  if (control_ == nullptr) return false;
  control_->landed(played);
  startJump(played);
  return false;
}

void ReplaySeeker::Impl::atItsEnd(console::InputSink& sink, std::int64_t frame) {
  const std::int64_t played = frame - 1;
  control_->metEnd(played);
  gamesAtEnd_ = *games_;
  for (;;) {
    startJump(played);
    if (lower_.quiet) {
      // Ahead of the last frame there is nothing: a jump to the end is there, any other refused.
      if (target_->position.kind != SeekPosition::Kind::kEnd) control_->refused(endsAt(played));
      land(played);
    }
    // The controls read the keys again, the end now known: a paused replay waits in there.
    EndWatch ends(sink, nullptr);
    lower_.pollInput(ends, frame);
    if (ends.passed) return;
    if (!control_->pending()) break;
  }
  sink.endRequested(console::EndKind::kStop, console::kExitEnded, "");
}

void ReplaySeeker::Impl::startJump(std::int64_t played) {
  auto request = control_->takeRequest();
  if (!request) return;
  control_->clearNote();
  SeekPosition position = *request;
  if (position.kind == SeekPosition::Kind::kTime) {
    position = SeekPosition{SeekPosition::Kind::kFrame, frameAtTime(position.value, pace_)};
  }
  if (position.kind == SeekPosition::Kind::kFrame && control_->endFrame() &&
      position.value > *control_->endFrame()) {
    control_->refused(endsAt(*control_->endFrame()));
    return;
  }
  std::string why;
  const auto start = startOf(position, why);
  if (!start) {
    control_->refused(why);
    return;
  }
  target_ = Target{position, false};
  gameOverFrame_ = -1;
  lower_.quiet = true;
  if (*start >= 0) {
    restartFrom_ = *start;
    throw JumpNow{};
  }
  if (reached(played)) land(played);
}

std::optional<int> ReplaySeeker::Impl::startOf(const SeekPosition& position,
                                               std::string& why) const {
  const std::int64_t now = console_->framesPlayed();
  // Whether the target lies ahead of the run as it stands, and which kept states precede it.
  bool ahead = true;
  int best = -1;
  for (int i = 0; i < static_cast<int>(kept_.size()); ++i) {
    const Kept& k = kept_[static_cast<std::size_t>(i)];
    bool precedes = true;
    switch (position.kind) {
      case SeekPosition::Kind::kFrame:
      case SeekPosition::Kind::kTime:
        precedes = k.frame <= position.value;
        ahead = position.value >= now;
        break;
      case SeekPosition::Kind::kGameOver:
        precedes = k.games < position.value;
        ahead = *games_ < position.value;
        break;
      case SeekPosition::Kind::kEnd:
        break;
    }
    if (precedes) best = i;
  }
  // Playing on is never longer than going back to a state kept before the present frame.
  if (ahead && (best < 0 || kept_[static_cast<std::size_t>(best)].frame <= now)) return -1;
  if (best < 0 ||
      !upper_.replay_->reader().canReturnTo(kept_[static_cast<std::size_t>(best)].replay.reading)) {
    why =
        "cannot go back that far: the recording comes from a stream that cannot be read again, "
        "and its kept part begins later";
    return std::nullopt;
  }
  return best;
}

std::string ReplaySeeker::Impl::endsAt(std::int64_t endFrame) const {
  // The game overs are known once the run has met its end, not from the file's end line.
  std::string games;
  if (gamesAtEnd_) {
    games = " (" + std::to_string(*gamesAtEnd_) +
            (*gamesAtEnd_ == 1 ? " game over" : " game overs") + ")";
  }
  return "slivo: the replay ends at frame " + std::to_string(endFrame) + games +
         ", before the position asked for";
}

void ReplaySeeker::Impl::keep(game::ResumePlace place, const game::GameState& state) {
  const std::int64_t frame = console_->framesPlayed();
  if (!wants(frame)) return;
  offer(Kept{frame, *games_, false, place, state, console_->saveState(), replay().state()});
}

void ReplaySeeker::Impl::offer(Kept state) {
  if (!wants(state.frame)) return;
  kept_.push_back(std::move(state));
  if (static_cast<int>(kept_.size()) > kMaxKeptStates) {
    // Every other state goes, the start always stays: the spacing doubles. In place, so that no
    // second set of states is ever held.
    std::size_t kept = 1;
    for (std::size_t i = 2; i < kept_.size(); i += 2)
      kept_[kept++] = std::move(kept_[i]);
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(kept), kept_.end());
    spacing_ *= 2;
  }
  nextKeep_ = (kept_.back().frame / spacing_ + 1) * spacing_;
  replay().reader().keepReadableFrom(kept_.front().replay.reading);
}

bool ReplaySeeker::Impl::restore(int index) {
  const Kept& k = kept_[static_cast<std::size_t>(index)];
  if (!replay().restore(k.replay)) return false;
  console_->restoreState(k.console);
  *games_ = k.games;
  return true;
}

void ReplaySeeker::Impl::run(console::Console& console,
                             console::Pace pace,
                             const game::Settings& settings,
                             const game::Hooks& hooks,
                             int& gamesPlayed) {
  console_ = &console;
  games_ = &gamesPlayed;
  pace_ = pace;
  if (target_ && target_->position.kind == SeekPosition::Kind::kTime) {
    target_->position =
        SeekPosition{SeekPosition::Kind::kFrame, frameAtTime(target_->position.value, pace_)};
  }
  kept_.reserve(kMaxKeptStates + 1);
  kept_.push_back(startState(console, replay(), gamesPlayed));
  nextKeep_ = spacing_;
  replay().reader().keepReadableFrom(kept_.front().replay.reading);

  game::Hooks ours = hooks;
  ours.onGameOver = [this, &hooks](const game::GameState& state) {
    if (hooks.onGameOver) hooks.onGameOver(state);
    if (target_ && target_->position.kind == SeekPosition::Kind::kGameOver &&
        *games_ == target_->position.value) {
      gameOverFrame_ = console_->framesPlayed();
    }
  };
  ours.atResumePlace = [this, &hooks](game::ResumePlace place, const game::GameState& state) {
    if (hooks.atResumePlace) hooks.atResumePlace(place, state);
    keep(place, state);
  };

  int from = 0;
  for (;;) {
    try {
      const Kept& k = kept_[static_cast<std::size_t>(from)];
      if (k.atStart) game::runProgram(console, settings, ours);
      game::resumeProgram(console, k.place, k.game, settings, ours);
    } catch (const JumpNow&) {
      from = *restartFrom_;
      // startOf made sure the replay can go back there.
      if (!restore(from)) {
        throw console::ProgramEnd{console::kExitRefused, "slivo: the replay could not go back"};
      }
    } catch (const console::ProgramEnd& end) {
      if (!lower_.quiet) throw;
      const std::int64_t endFrame = console.framesPlayed();
      if (control_ != nullptr) control_->metEnd(endFrame);
      gamesAtEnd_ = *games_;
      // The run ended before the jump reached its frame: a jump to the end has landed, and so has
      // any when the run ended otherwise (a fault, a signal).
      // A viewer's jump to the end: played again up to its frame, now known, so that a paused
      // replay can stay there.
      if (end.status == console::kExitEnded && target_->position.kind == SeekPosition::Kind::kEnd &&
          control_ != nullptr && !stopAtTarget_) {
        int start = static_cast<int>(kept_.size()) - 1;
        while (start > 0 && kept_[static_cast<std::size_t>(start)].frame > endFrame)
          --start;
        if (replay().reader().canReturnTo(kept_[static_cast<std::size_t>(start)].replay.reading) &&
            restore(start)) {
          target_ = Target{SeekPosition{SeekPosition::Kind::kFrame, endFrame}, false};
          from = start;
          continue;
        }
      }
      if (end.status != console::kExitEnded || target_->position.kind == SeekPosition::Kind::kEnd) {
        land(endFrame);
        throw;
      }
      if (target_->fromCommandLine || control_ == nullptr || !shown_) {
        lower_.speakUp();
        throw console::ProgramEnd{console::kExitRefused, endsAt(endFrame)};
      }
      // A jump past the end: back to the frame shown before it, with a note.
      control_->refused(endsAt(endFrame));
      const SeekPosition back{SeekPosition::Kind::kFrame, *shown_};
      std::string why;
      const auto start = startOf(back, why);
      if (!start || *start < 0 || !restore(*start)) {
        land(endFrame);
        throw;
      }
      target_ = Target{back, false};
      from = *start;
    }
  }
}

ReplaySeeker::ReplaySeeker(console::Machine& frontend,
                           SeekControl* control,
                           std::optional<SeekPosition> at,
                           bool stopAtTarget)
    : impl_(std::make_unique<Impl>(frontend, control, at, stopAtTarget)) {}

ReplaySeeker::~ReplaySeeker() = default;

console::Machine& ReplaySeeker::lower() {
  return impl_->lower_;
}

console::Machine& ReplaySeeker::upper(platform::ReplayMachine& replay) {
  impl_->upper_.replay_ = &replay;
  return impl_->upper_;
}

bool ReplaySeeker::wants(std::int64_t frame) const {
  return impl_->wants(frame);
}

void ReplaySeeker::offer(RunState state) {
  impl_->offer(std::move(state));
}

const RunState* ReplaySeeker::furthest() const {
  return impl_->furthest();
}

void ReplaySeeker::run(console::Console& console,
                       console::Pace pace,
                       const game::Settings& settings,
                       const game::Hooks& hooks,
                       int& gamesPlayed) {
  impl_->run(console, pace, settings, hooks, gamesPlayed);
}

}  // namespace app
