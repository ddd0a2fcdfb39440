// Replay: events, checks and the end, frame by frame.
#include "platform/replay/replay_machine.h"

#include <utility>

#include "platform/replay/page_hash.h"

namespace platform {
namespace {

const console::TextPage kBlankPage{};

// What the inner machine may still say during a replay: that the run is to end. A Break typed at a
// live frontend stops the replay too, since the terminal has no other key to interrupt it.
class EndOnlySink final : public console::InputSink {
 public:
  explicit EndOnlySink(console::InputSink& target) : target_(target) {}
  void keyTyped(std::string_view keyText) override {
    if (keyText == "\x03") target_.endRequested(console::EndKind::kStop, 0, "");
  }
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind kind, int status, std::string message) override {
    target_.endRequested(kind, status, std::move(message));
  }

 private:
  console::InputSink& target_;
};

}  // namespace

ReplayMachine::ReplayMachine(console::Machine& inner, Recording recording)
    : inner_(inner), recording_(std::move(recording)), page_(&kBlankPage) {}

void ReplayMachine::present(const console::TextPage& page,
                            const console::CursorState& cursor,
                            int border) {
  page_ = &page;
  inner_.present(page, cursor, border);
}

void ReplayMachine::pollInput(console::InputSink& sink, std::int64_t frame) {
  EndOnlySink endOnly(sink);
  inner_.pollInput(endOnly, frame);

  const std::int64_t played = frame - 1;
  if (auto divergence = verify(played, *page_, nextCheck_)) {
    sink.endRequested(console::EndKind::kStop, 3, std::move(*divergence));
    return;
  }
  if (played >= recording_.stopFrame()) {
    sink.endRequested(console::EndKind::kStop, 0, "");
    return;
  }
  const auto& events = recording_.events;
  while (nextEvent_ < events.size() && events[nextEvent_].frame <= frame) {
    deliver(events[nextEvent_++], sink);
  }
}

void ReplayMachine::waitInput(console::InputSink& sink, std::int64_t frame) {
  const auto& events = recording_.events;
  bool delivered = false;
  while (nextEvent_ < events.size() && events[nextEvent_].frame <= frame) {
    const InputEvent& event = events[nextEvent_++];
    deliver(event, sink);
    delivered = true;
    if (event.kind == InputEvent::Kind::kKey) return;
  }
  if (!delivered) sink.endRequested(console::EndKind::kStop, 0, "");
}

std::optional<std::string> ReplayMachine::verifyAtEnd(std::int64_t framesPlayed,
                                                      const console::TextPage& page) const {
  std::size_t next = nextCheck_;
  return verify(framesPlayed, page, next);
}

// Checks are in frame order; those of earlier frames were compared when their frame had been
// played.
std::optional<std::string> ReplayMachine::verify(std::int64_t frame,
                                                 const console::TextPage& page,
                                                 std::size_t& next) const {
  const auto& checks = recording_.checks;
  if (next >= checks.size() || checks[next].frame > frame) return std::nullopt;
  const std::uint64_t hash = pageHash(page);
  for (; next < checks.size() && checks[next].frame <= frame; ++next) {
    if (checks[next].frame == frame && checks[next].hash != hash) {
      return "slivo: replay diverged at frame " + std::to_string(frame);
    }
  }
  return std::nullopt;
}

}  // namespace platform
