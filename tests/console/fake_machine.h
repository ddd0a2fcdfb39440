// A scripted machine for the console's tests: input by frame, keys for the line editor, no waiting.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/machine.h"

namespace console::testing {

class FakeMachine final : public Machine {
 public:
  using Event = std::function<void(InputSink&)>;

  // Input delivered just before control reading `frame`.
  void at(std::int64_t frame, Event event) { script_[frame].push_back(std::move(event)); }
  void keyAt(std::int64_t frame, std::string key) {
    at(frame, [key](InputSink& sink) { sink.keyTyped(key); });
  }
  // Keys the line editor gets, one per wait.
  void typeLine(const std::string& keys) {
    for (char c : keys) typed_.push_back(std::string(1, c));
  }
  void typeKey(std::string key) { typed_.push_back(std::move(key)); }

  void connectTones(ToneSource& tones) override { tones_ = &tones; }
  // Every entry the tune player holds now, taken out.
  std::vector<Tone> drainTones() {
    std::vector<Tone> out;
    while (auto tone = tones_->takeTone()) out.push_back(*tone);
    return out;
  }
  TimeOfDay startTime() override { return start_; }
  void setStart(std::int64_t hundredths) { start_.hundredths = hundredths; }
  void present(const TextPage&, const CursorState& cursor, int) override {
    ++presents_;
    lastCursor_ = cursor;
  }
  void waitFrame() override {}
  void pollInput(InputSink& sink, std::int64_t frame) override {
    auto found = script_.find(frame);
    if (found == script_.end()) return;
    for (auto& event : found->second) event(sink);
  }
  void waitInput(InputSink& sink, std::int64_t) override {
    if (typed_.empty()) {
      sink.endRequested(EndKind::kStop, 99, "out of keys");
      return;
    }
    sink.keyTyped(typed_.front());
    typed_.pop_front();
  }
  void waitForTones(ToneSource& tones) override {
    if (auto tone = tones.takeTone()) taken_.push_back(*tone);
  }
  void silence() override { ++silenced_; }

  int presents_ = 0;
  int silenced_ = 0;
  CursorState lastCursor_;
  std::vector<Tone> taken_;

 private:
  ToneSource* tones_ = nullptr;
  std::map<std::int64_t, std::vector<Event>> script_;
  std::deque<std::string> typed_;
  TimeOfDay start_{};
};

}  // namespace console::testing
