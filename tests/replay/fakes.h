// Small stand-ins for the console's side of the seam: a sink that logs what it is given, a queue
// of tones, and a scripted inner machine.
#pragma once

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/machine.h"
#include "platform/replay/recording.h"

namespace platform::testing {

// Logs every call as a line: "key \x00\x48", "stick 1 2 3 4", "button 2 1", "end stop 3 message".
class LogSink final : public console::InputSink {
 public:
  void keyTyped(std::string_view keyText) override { log.push_back("key " + escapeKey(keyText)); }
  void stickMoved(const console::StickCounts& c) override {
    log.push_back("stick " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                  std::to_string(c[2]) + " " + std::to_string(c[3]));
  }
  void buttonChanged(int button, bool down) override {
    log.push_back("button " + std::to_string(button) + (down ? " 1" : " 0"));
  }
  void endRequested(console::EndKind kind, int status, std::string message) override {
    log.push_back(std::string("end ") + (kind == console::EndKind::kStop ? "stop " : "quit ") +
                  std::to_string(status) + (message.empty() ? "" : " " + message));
  }
  // The log so far, emptied.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
};

class ToneQueue final : public console::ToneSource {
 public:
  void queue(std::initializer_list<console::Tone> tones) { tones_.insert(tones_.end(), tones); }
  std::optional<console::Tone> takeTone() override {
    if (tones_.empty()) return std::nullopt;
    console::Tone tone = tones_.front();
    tones_.pop_front();
    return tone;
  }
  std::size_t size() const { return tones_.size(); }

 private:
  std::deque<console::Tone> tones_;
};

// An inner machine that delivers scripted events: at a frame, or one per waitInput.
class ScriptedMachine final : public console::Machine {
 public:
  std::map<std::int64_t, std::vector<InputEvent>> atFrame;
  std::deque<InputEvent> waiting;
  // pollInput of this frame asks for the end, as a signal would.
  std::int64_t endAtFrame = -1;
  console::TimeOfDay start{3646520};  // 10:07:45.20
  int startTimeCalls = 0;
  int presents = 0;
  int frameWaits = 0;
  int silenced = 0;

  console::TimeOfDay startTime() override {
    ++startTimeCalls;
    return start;
  }
  void present(const console::TextPage&, const console::CursorState&, int) override { ++presents; }
  void waitFrame() override { ++frameWaits; }
  void pollInput(console::InputSink& sink, std::int64_t frame) override {
    for (const InputEvent& event : atFrame[frame])
      deliver(event, sink);
    if (frame == endAtFrame) sink.endRequested(console::EndKind::kQuit, 143, "");
  }
  void waitInput(console::InputSink& sink, std::int64_t) override {
    if (waiting.empty()) {
      sink.endRequested(console::EndKind::kStop, 0, "");
      return;
    }
    deliver(waiting.front(), sink);
    waiting.pop_front();
  }
  void waitForTones(console::ToneSource& tones) override { (void)tones.takeTone(); }
  void silence() override { ++silenced; }
};

}  // namespace platform::testing
