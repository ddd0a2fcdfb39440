// SPDX-License-Identifier: GPL-2.0-or-later
// The headless frontend: no display, no input of its own, no waiting; its tones run on frames.
//
// It is what a replay with no display runs on, and what scenario tests drive: a frame passes as
// fast as the game can make it, and the tune player's entries are taken on a clock of music ticks
// that advances with the frames, so the tones of a run are the same however fast it plays.
#pragma once

#include <cstdint>
#include <vector>

#include "console/machine.h"
#include "console/pace.h"

namespace platform {

class HeadlessFrontend final : public console::Machine {
 public:
  // A tone taken from the tune player, in music ticks from the start of the run.
  struct SoundedTone {
    std::int64_t startTick = 0;
    std::uint32_t frequencyHz = 0;
    std::uint32_t durationTicks = 0;
    friend bool operator==(const SoundedTone&, const SoundedTone&) = default;
  };

  explicit HeadlessFrontend(console::Pace pace = {}, console::TimeOfDay start = {});

  void setStartTime(console::TimeOfDay start) { start_ = start; }
  // When on, every sounding tone taken (not the silent entries) is kept in toneLog().
  void logTones(bool on) { logging_ = on; }
  const std::vector<SoundedTone>& toneLog() const { return toneLog_; }

  // What was last presented: a blank page (spaces, 7 on 0) and the home cursor before the first
  // present. The page is the caller's own, not a copy: read it while the caller still holds it.
  const console::TextPage& page() const { return *page_; }
  const console::CursorState& cursor() const { return cursor_; }
  int border() const { return border_; }

  // The music tick that the tone clock has reached.
  std::int64_t toneTick() const { return nowTick_; }

  void connectTones(console::ToneSource& tones) override { tones_ = &tones; }
  void disconnectTones() override { tones_ = nullptr; }
  console::TimeOfDay startTime() override { return start_; }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override {}
  // Moves the tone clock to the start of `frame` and takes the entries whose time has come.
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  // Nothing will ever arrive: asks for the end, leaving the page as it is.
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override;
  // Lets the sounding entry end (the tone clock moves to its end) and takes the next one.
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

 private:
  void take(console::ToneSource& tones);

  console::Pace pace_;
  double ticksPerFrame_;
  console::TimeOfDay start_;
  const console::TextPage* page_;
  console::CursorState cursor_;
  int border_ = 0;

  console::ToneSource* tones_ = nullptr;
  std::int64_t nowTick_ = 0;
  std::int64_t busyUntilTick_ = 0;  // when the last entry taken ends
  bool idle_ = true;                // the queue was found empty once the last entry ended
  bool logging_ = false;
  std::vector<SoundedTone> toneLog_;
};

}  // namespace platform
