// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's keys during a replay, and the status line.
#include "app/replay_controls.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "console/scan_codes.h"
#include "platform/shared/locale_free_number.h"

namespace app {

const char* const kReplayKeysLine =
    "Space pause  . , step  < > 5s  + - = speed  0-9 %  PgUp PgDn game over  Q quit";

namespace {
constexpr const char* kAtLastFrame = "at the last frame";
}  // namespace

// What the frontend delivers: the viewer's keys are taken here; a Break and an end request go on
// (a Break stops the replay further up). Read outside a control reading, an end is kept for the
// next one.
class ReplayControls::KeySink final : public console::InputSink {
 public:
  KeySink(ReplayControls& controls, console::InputSink* target)
      : controls_(controls), target_(target) {}
  void keyTyped(std::string_view keyText) override {
    if (keyText == "\x03") {
      end(console::EndKind::kStop, 0, "");
      return;
    }
    controls_.key(*this, keyText);
  }
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind kind, int status, std::string message) override {
    end(kind, status, std::move(message));
  }

 private:
  void end(console::EndKind kind, int status, std::string message) {
    if (controls_.ended_) return;  // the first request wins
    controls_.ended_ = true;
    if (target_ != nullptr) {
      target_->endRequested(kind, status, std::move(message));
    } else {
      controls_.pendingEnd_ = PendingEnd{kind, status, std::move(message)};
    }
  }

  ReplayControls& controls_;
  console::InputSink* target_;
};

ReplayControls::ReplayControls(console::Machine& frontend, SeekControl& control, Setup setup)
    : ForwardingMachine(frontend),
      control_(control),
      setup_(setup),
      shownPerSecond_(setup.shown.framesPerSecond()),
      paused_(setup.startPaused),
      speed_(shownPerSecond_ / setup.recorded.framesPerSecond()),
      keysUntil_(static_cast<std::int64_t>(std::ceil(kKeysSeconds * shownPerSecond_))) {
  if (setup_.status != nullptr) setup_.status->set(kReplayKeysLine);
}

std::int64_t ReplayControls::shown() const {
  return control_.shownFrame().value_or(std::max<std::int64_t>(frame_ - 1, 0));
}

void ReplayControls::present(const console::TextPage& page,
                             const console::CursorState& cursor,
                             int border) {
  // Shown at the next wait: a frame about to be jumped away from, or one a fast replay does not
  // wait for, is never drawn.
  held_ = Held{&page, cursor, border, true};
}

void ReplayControls::flush() {
  if (!held_.due) return;
  held_.due = false;
  inner().present(*held_.page, held_.cursor, held_.border);
}

void ReplayControls::waitOnce() {
  flush();
  showStatus();
  inner().waitFrame();
  ++waits_;
}

void ReplayControls::waitFrame() {
  if (control_.pending() || ended_) return;
  // Waits a frame: the shown pace over the replay's at this speed, below one at the faster ones.
  credit_ += shownPerSecond_ / (setup_.recorded.framesPerSecond() * speed_);
  while (credit_ >= 1 && !ended_) {
    credit_ -= 1;
    waitOnce();
    // A long frame still hears its keys between the waits.
    if (credit_ >= 1) {
      const double speed = speed_;
      const bool paused = paused_;
      readKeys(nullptr, frame_);
      if (speed != speed_ || paused != paused_ || control_.pending()) credit_ = 0;
    }
  }
}

void ReplayControls::readKeys(console::InputSink* sink, std::int64_t frame) {
  KeySink keys(*this, sink);
  inner().pollInput(keys, frame);
}

void ReplayControls::pollInput(console::InputSink& sink, std::int64_t frame) {
  frame_ = frame;
  if (pendingEnd_) {
    sink.endRequested(pendingEnd_->kind, pendingEnd_->status, std::move(pendingEnd_->message));
    pendingEnd_.reset();
    return;
  }
  if (ended_) return;
  if (asked_ && !control_.pending()) {
    asked_ = false;
    // Refused: the engine went back to the frame it stood at, the one after the frame shown when
    // it was asked; a paused replay stays on the one the viewer saw.
    if (!control_.note().empty()) {
      said_ = control_.note();
      if (paused_ && shown() != askedFrom_)
        control_.jumpTo({SeekPosition::Kind::kFrame, askedFrom_});
    }
  }
  // A page a jump landed on is shown now; a fast replay shows only the frames it waits for.
  if (speed_ <= 1) flush();
  readKeys(&sink, frame);
  while (paused_ && !stepping_ && !ended_ && !control_.pending()) {
    waitOnce();
    readKeys(&sink, frame);
  }
  stepping_ = false;
  showStatus();
}

void ReplayControls::jump(SeekPosition to) {
  said_.clear();
  showNote_ = true;
  asked_ = true;
  askedFrom_ = shown();
  control_.jumpTo(to);
}

bool ReplayControls::atLastFrame() const {
  return control_.endFrame() && shown() >= *control_.endFrame();
}

void ReplayControls::step(std::int64_t frames) {
  const std::int64_t target = shown() + frames;
  if (frames > 0 && atLastFrame()) {
    say(kAtLastFrame);
  } else if (control_.endFrame() && target > *control_.endFrame()) {
    jump({SeekPosition::Kind::kFrame, *control_.endFrame()});
  } else {
    jump({SeekPosition::Kind::kFrame, std::max<std::int64_t>(target, 0)});
  }
}

void ReplayControls::say(std::string text) {
  said_ = std::move(text);
  showStatus();
}

void ReplayControls::key(console::InputSink& sink, std::string_view text) {
  using Kind = SeekPosition::Kind;
  keysUntil_ = 0;
  showNote_ = false;
  const int games = setup_.games != nullptr ? *setup_.games : 0;
  const auto fiveSeconds =
      static_cast<std::int64_t>(std::llround(5 * setup_.recorded.framesPerSecond()));
  if (text.size() == 1) {
    const char c = text[0];
    switch (c) {
      case ' ':
        paused_ = !paused_;
        said_.clear();
        break;
      case '.':
        paused_ = true;
        if (atLastFrame()) {
          say(kAtLastFrame);
        } else {
          stepping_ = true;
          said_.clear();
        }
        break;
      case ',':
        paused_ = true;
        if (shown() == 0) {
          say("at frame 0");
        } else {
          step(-1);
        }
        break;
      case '>':
        step(fiveSeconds);
        break;
      case '<':
        step(-fiveSeconds);
        break;
      case '+':
        speed_ = std::min(speed_ * 2, std::exp2(kFastest));
        break;
      case '-':
        speed_ = std::max(speed_ / 2, std::exp2(kSlowest));
        break;
      case '=':
        speed_ = 1;
        break;
      case '?':
        said_.clear();
        keysUntil_ = waits_ + static_cast<std::int64_t>(std::ceil(kKeysSeconds * shownPerSecond_));
        break;
      case 'q':
      case 'Q':
      case '\x1b':
        sink.endRequested(console::EndKind::kStop, 0, "");
        return;
      default:
        if (c >= '0' && c <= '9') {
          if (!control_.endFrame()) {
            // A stream, a followed file or one without its end line: known once read that far.
            say("the end is not read yet: End goes there");
          } else {
            jump({Kind::kFrame, *control_.endFrame() * (c - '0') / 10});
          }
        }
        break;
    }
    showStatus();
    return;
  }
  if (text.size() != 2 || text[0] != '\0') return;
  switch (static_cast<std::uint8_t>(text[1])) {
    case console::scan::kRight:
      step(fiveSeconds);
      break;
    case console::scan::kLeft:
      step(-fiveSeconds);
      break;
    case console::scan::kHome:
      jump({Kind::kFrame, 0});
      break;
    case console::scan::kEnd:
      // Paused there: a replay that played on from its last frame would end at once.
      paused_ = true;
      jump(control_.endFrame() ? SeekPosition{Kind::kFrame, *control_.endFrame()}
                               : SeekPosition{Kind::kEnd, 0});
      break;
    case console::scan::kPageDown:
      // The next game over: the one after those reached; the engine says when there is none.
      jump({Kind::kGameOver, games + 1});
      break;
    case console::scan::kPageUp: {
      // The previous one: the last reached, unless the replay stands on its first frame.
      int target = games;
      if (target > 0 && setup_.gameOverFrames != nullptr) {
        const auto n = static_cast<std::size_t>(target);
        if (n < setup_.gameOverFrames->size() && (*setup_.gameOverFrames)[n] >= shown()) --target;
      }
      if (target == 0) {
        say("no game over before this one");
      } else {
        jump({Kind::kGameOver, target});
      }
      break;
    }
    default:
      break;
  }
  showStatus();
}

std::string ReplayControls::statusText() const {
  const std::int64_t frame = shown();
  const auto tenths = static_cast<std::int64_t>(
      std::floor(static_cast<double>(frame) * 10.0 / setup_.recorded.framesPerSecond()));
  // Written by hand, as the speed below: printf would bring the C library's number formatting,
  // floating point and all, into the page for this line alone.
  const std::string seconds = std::to_string(tenths / 10 % 60);
  const std::string time = std::to_string(tenths / 600) + ":" +
                           (seconds.size() < 2 ? "0" + seconds : seconds) + "." +
                           std::to_string(tenths % 10);
  const int games = setup_.games != nullptr ? *setup_.games : 0;
  std::string text = "replay  game " + std::to_string(games + 1) + "  " + time + "  frame " +
                     std::to_string(frame);
  if (control_.endFrame()) {
    text += '/';
    text += std::to_string(*control_.endFrame());
  }
  text += "  ";
  // A whole speed or a whole fraction as such, any other (from --speed) to three decimals, in the
  // recording's own way of writing numbers, whatever the locale. Speeds stay far below 2^63 (a
  // pace is at most 1e9 frames a second and at least 0.001), so every whole one is written.
  if (speed_ >= 1 && speed_ == std::floor(speed_)) {
    text += platform::shortestFixed(speed_) + "x";
  } else if (speed_ < 1 && 1 / speed_ == std::floor(1 / speed_)) {
    text += "1/" + platform::shortestFixed(1 / speed_) + "x";
  } else {
    text += platform::shortestFixed(std::round(speed_ * 1000) / 1000) + "x";
  }
  if (paused_) text += "  paused";
  // The engine's word on the last jump (its lines start with the program's name), or ours.
  std::string note = !said_.empty() ? said_ : control_.note();
  if (note.rfind("slivo: ", 0) == 0) note.erase(0, 7);
  if (!said_.empty() || showNote_) {
    if (!note.empty()) text += "  - " + note;
  }
  return text;
}

void ReplayControls::showStatus() {
  if (setup_.status == nullptr) return;
  setup_.status->set(waits_ < keysUntil_ ? std::string(kReplayKeysLine) : statusText());
}

std::unique_ptr<console::Machine> makeReplayControls(console::Machine& frontend,
                                                     SeekControl& control,
                                                     ReplayControls::Setup setup) {
  return std::make_unique<ReplayControls>(frontend, control, setup);
}

}  // namespace app
