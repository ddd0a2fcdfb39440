// SPDX-License-Identifier: GPL-2.0-or-later
// A scripted machine for tests: input by frame, keys for the line editor one per wait, no waiting,
// and counts of what the console asked of it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/machine.h"
#include "console/text_page.h"

namespace slivo_test {

class ScriptedMachine final : public console::Machine {
 public:
  using Event = std::function<void(console::InputSink&)>;

  // Input delivered just before control reading `frame`.
  void at(std::int64_t frame, Event event) { script_[frame].push_back(std::move(event)); }
  // Input delivered at the n-th call of pollInput (from 1), however many frames have passed: for
  // what reads input again without a frame passing (a paused replay).
  void atPoll(int n, Event event) { byPoll_[n].push_back(std::move(event)); }
  void keyAtPoll(int n, std::string key) {
    atPoll(n, [key](console::InputSink& sink) { sink.keyTyped(key); });
  }
  // Called at every pollInput, before its input, with the frame it was called for.
  std::function<void(std::int64_t frame)> onPoll;
  void keyAt(std::int64_t frame, std::string key) {
    at(frame, [key](console::InputSink& sink) { sink.keyTyped(key); });
  }
  // Keys the line editor gets, one per wait; once they run out, a wait asks for the end with
  // outOfKeysStatus and outOfKeysMessage.
  void typeLine(const std::string& keys) {
    for (char c : keys)
      waiting_.push_back(
          [key = std::string(1, c)](console::InputSink& sink) { sink.keyTyped(key); });
  }
  void typeKey(std::string key) {
    waiting_.push_back([key](console::InputSink& sink) { sink.keyTyped(key); });
  }
  void onWait(Event event) { waiting_.push_back(std::move(event)); }
  // pollInput of this frame asks for the end, as a termination signal would.
  std::int64_t endAtFrame = -1;
  // pollEnd after this many waits for tones asks for the end, as a signal during a tune would.
  int endAfterToneWaits = -1;
  int outOfKeysStatus = 99;
  std::string outOfKeysMessage = "out of keys";

  void connectTones(console::ToneSource& tones) override { tones_ = &tones; }
  void disconnectTones() override { tones_ = nullptr; }
  // Every entry the tune player holds now, taken out.
  std::vector<console::Tone> drainTones() {
    std::vector<console::Tone> out;
    while (auto tone = tones_->takeTone())
      out.push_back(*tone);
    return out;
  }
  console::TimeOfDay startTime() override {
    ++startTimeCalls;
    return start;
  }
  void present(const console::TextPage& page, const console::CursorState& cursor, int) override {
    ++presents;
    lastPage = page;
    lastCursor = cursor;
  }
  void waitFrame() override { ++frameWaits; }
  void pollInput(console::InputSink& sink, std::int64_t frame) override {
    ++polls;
    if (onPoll) onPoll(frame);
    if (auto byPoll = byPoll_.find(polls); byPoll != byPoll_.end()) {
      for (auto& event : byPoll->second)
        event(sink);
    }
    auto found = script_.find(frame);
    if (found != script_.end()) {
      for (auto& event : found->second)
        event(sink);
    }
    if (frame == endAtFrame) sink.endRequested(console::EndKind::kQuit, 143, "");
  }
  void waitInput(console::InputSink& sink, std::int64_t) override {
    if (waiting_.empty()) {
      sink.endRequested(console::EndKind::kStop, outOfKeysStatus, outOfKeysMessage);
      return;
    }
    Event next = std::move(waiting_.front());
    waiting_.pop_front();
    next(sink);
  }
  void waitForTones(console::ToneSource& tones) override {
    ++toneWaits;
    if (auto tone = tones.takeTone()) taken.push_back(*tone);
  }
  void pollEnd(console::InputSink& sink, std::int64_t) override {
    if (toneWaits == endAfterToneWaits) sink.endRequested(console::EndKind::kQuit, 143, "");
  }
  void silence() override { ++silenced; }

  console::TimeOfDay start{};
  int startTimeCalls = 0;
  int presents = 0;
  int frameWaits = 0;
  int polls = 0;
  console::TextPage lastPage{};
  int silenced = 0;
  int toneWaits = 0;
  console::CursorState lastCursor;
  std::vector<console::Tone> taken;

 private:
  console::ToneSource* tones_ = nullptr;
  std::map<std::int64_t, std::vector<Event>> script_;
  std::map<int, std::vector<Event>> byPoll_;
  std::deque<Event> waiting_;
};

}  // namespace slivo_test
