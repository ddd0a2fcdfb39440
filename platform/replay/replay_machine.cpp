// SPDX-License-Identifier: GPL-2.0-or-later
// Replay: events, checks and the end, frame by frame.
#include "platform/replay/replay_machine.h"

#include <utility>

#include "console/exit_status.h"
#include "platform/recording/page_hash.h"
#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

const console::TextPage kBlankPage{};

// What the inner machine may still say during a replay: that the run is to end. A Break typed at
// a live frontend stops the replay too, since the terminal has no other key to interrupt it.
class EndOnlySink final : public console::InputSink {
 public:
  explicit EndOnlySink(console::InputSink& target) : target_(target) {}
  void keyTyped(std::string_view keyText) override {
    if (keyText == "\x03") endRequested(console::EndKind::kStop, 0, "");
  }
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind kind, int status, std::string message) override {
    ended_ = true;
    target_.endRequested(kind, status, std::move(message));
  }
  bool ended() const { return ended_; }

 private:
  console::InputSink& target_;
  bool ended_ = false;
};

// Where an end found while waiting outside a call of the console goes: nowhere, as the run is over.
class DroppingSink final : public console::InputSink {
 public:
  void keyTyped(std::string_view) override {}
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind, int, std::string) override {}
};

}  // namespace

// For the length of one call: the sink and the frame an end found while waiting is given with.
class ReplayMachine::Waiting {
 public:
  Waiting(ReplayMachine& machine, console::InputSink& sink, std::int64_t frame)
      : machine_(machine) {
    machine_.waitingSink_ = &sink;
    machine_.waitingFrame_ = frame;
  }
  ~Waiting() { machine_.waitingSink_ = nullptr; }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  ReplayMachine& machine_;
};

ReplayMachine::ReplayMachine(console::Machine& inner, std::unique_ptr<RecordingReader> reader)
    : inner_(inner), reader_(std::move(reader)), page_(&kBlankPage) {
  reader_->whileWaiting([this] { return keepWaiting(); });
  reader_->readHeader();
}

bool ReplayMachine::keepWaiting() {
  DroppingSink dropped;
  EndOnlySink endOnly(waitingSink_ != nullptr ? *waitingSink_ : dropped);
  inner_.pollEnd(endOnly, waitingFrame_);
  return !endOnly.ended();
}

bool ReplayMachine::restore(const State& state) {
  if (!reader_->returnTo(state.reading)) return false;
  held_ = state.held;
  heldDisagree_ = state.heldDisagree;
  divergence_ = state.divergence;
  return true;
}

void ReplayMachine::present(const console::TextPage& page,
                            const console::CursorState& cursor,
                            int border) {
  page_ = &page;
  inner_.present(page, cursor, border);
}

void ReplayMachine::pollInput(console::InputSink& sink, std::int64_t frame) {
  const Waiting waiting(*this, sink, frame - 1);
  atItsEnd_ = false;
  EndOnlySink endOnly(sink);
  inner_.pollInput(endOnly, frame);

  const std::int64_t played = frame - 1;
  if (auto divergence = verify(played, *page_)) {
    sink.endRequested(console::EndKind::kStop, 3, std::move(*divergence));
    return;
  }
  const RecordingRecord* next = reader_->peek();
  if (endIfMalformed(sink)) return;
  if (next == nullptr ? played >= reader_->lastFrame()
                      : next->kind == RecordingRecord::Kind::kEnd && played >= next->frame) {
    atItsEnd_ = true;
    sink.endRequested(console::EndKind::kStop, 0, "");
    return;
  }
  for (; next != nullptr && next->frame <= frame && next->kind != RecordingRecord::Kind::kEnd;
       next = reader_->peek()) {
    if (next->kind == RecordingRecord::Kind::kEvent) {
      deliver(next->event, sink);
    } else {
      meet(next->check, frame);
      // A check of this frame is written once the frame has been played, after all its input:
      // a file that is still being written need not be waited on for more.
      if (reader_->following() && next->frame >= frame) {
        reader_->pop();
        break;
      }
    }
    reader_->pop();
  }
  if (divergence_) {
    sink.endRequested(console::EndKind::kStop, 3, std::move(*divergence_));
    divergence_.reset();
    return;
  }
  endIfMalformed(sink);
}

void ReplayMachine::pollEnd(console::InputSink& sink, std::int64_t frame) {
  const Waiting waiting(*this, sink, frame);
  EndOnlySink endOnly(sink);
  inner_.pollEnd(endOnly, frame);
}

void ReplayMachine::waitInput(console::InputSink& sink, std::int64_t frame) {
  // The recorded keys come without waiting, but each may cost a beep: the frontend's way out is
  // looked at before each one.
  const Waiting waiting(*this, sink, frame);
  EndOnlySink endOnly(sink);
  inner_.pollEnd(endOnly, frame);
  if (endOnly.ended()) return;
  bool delivered = false;
  for (const RecordingRecord* next = reader_->peek();
       next != nullptr && next->frame <= frame && next->kind != RecordingRecord::Kind::kEnd;
       next = reader_->peek()) {
    const RecordingRecord record = *next;
    reader_->pop();
    if (record.kind == RecordingRecord::Kind::kCheck) {
      meet(record.check, frame);
      continue;
    }
    deliver(record.event, sink);
    delivered = true;
    if (record.event.kind == InputEvent::Kind::kKey) return;
  }
  if (endIfMalformed(sink)) return;
  if (!delivered) sink.endRequested(console::EndKind::kStop, 0, "");
}

bool ReplayMachine::endIfMalformed(console::InputSink& sink) {
  if (!reader_->failed()) return false;
  sink.endRequested(console::EndKind::kStop, console::kExitRefused, malformedMessage());
  return true;
}

std::optional<std::string> ReplayMachine::verifyAtEnd(std::int64_t framesPlayed,
                                                      const console::TextPage& page) {
  // Every check of that frame is read and held, so that asking again gives the same answer.
  for (const RecordingRecord* next = reader_->peek();
       next != nullptr && next->frame <= framesPlayed && next->kind != RecordingRecord::Kind::kEnd;
       next = reader_->peek()) {
    if (next->kind == RecordingRecord::Kind::kCheck && next->frame == framesPlayed) {
      hold(next->check);
    }
    reader_->pop();
  }
  if (held_ && held_->frame == framesPlayed && (heldDisagree_ || held_->hash != pageHash(page))) {
    return "slivo: replay diverged at frame " + std::to_string(framesPlayed);
  }
  return std::nullopt;
}

std::optional<std::string> ReplayMachine::readToTheEnd() {
  while (reader_->peek() != nullptr)
    reader_->pop();
  if (!reader_->failed()) return std::nullopt;
  return malformedMessage();
}

std::string ReplayMachine::malformedMessage() const {
  const std::string& name = reader_->name();
  return "slivo: " + (name.empty() ? std::string() : quoted(name) + ": ") + reader_->error().text();
}

void ReplayMachine::hold(const CheckPoint& check) {
  if (!held_ || held_->frame != check.frame) {
    held_ = check;
    heldDisagree_ = false;
  } else if (held_->hash != check.hash) {
    heldDisagree_ = true;
  }
}

void ReplayMachine::meet(const CheckPoint& check, std::int64_t frame) {
  if (check.frame < frame) {
    // Read late, after events of a frame the line editor left: its frame has been played.
    if (check.frame == frame - 1 && check.hash != pageHash(*page_) && !divergence_) {
      divergence_ = "slivo: replay diverged at frame " + std::to_string(check.frame);
    }
    return;
  }
  hold(check);
}

// Checks are in frame order; those of earlier frames were compared when their frame had been
// played.
std::optional<std::string> ReplayMachine::verify(std::int64_t frame,
                                                 const console::TextPage& page) {
  bool differs = false;
  std::optional<std::uint64_t> hash;
  const auto pageDiffers = [&](std::uint64_t expected) {
    if (!hash) hash = pageHash(page);
    return expected != *hash;
  };
  if (held_ && held_->frame <= frame) {
    if (held_->frame == frame && (heldDisagree_ || pageDiffers(held_->hash))) differs = true;
    held_.reset();
    heldDisagree_ = false;
  }
  for (const RecordingRecord* next = reader_->peek();
       next != nullptr && next->kind == RecordingRecord::Kind::kCheck && next->frame <= frame;
       next = reader_->peek()) {
    if (next->frame == frame && pageDiffers(next->check.hash)) differs = true;
    reader_->pop();
  }
  if (differs) return "slivo: replay diverged at frame " + std::to_string(frame);
  return std::nullopt;
}

}  // namespace platform
