// SPDX-License-Identifier: GPL-2.0-or-later
// A frontend whose controls ask for one jump after another, from frame `first` on, each once the
// last has landed: for the seeking engine's tests, which compare where each jump landed with a
// full replay, and with and without the scout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_seeking.h"
#include "console/machine.h"
#include "platform/shared/screen_dump.h"

namespace slivo_test {

class JumpingFrontend final : public console::Machine {
 public:
  JumpingFrontend(app::SeekControl& control,
                  std::vector<app::SeekPosition> jumps,
                  std::int64_t first)
      : control_(control), jumps_(std::move(jumps)), first_(first) {}

  struct Landing {
    std::int64_t frame = 0;
    std::string dump;
    std::string note;
    std::int64_t askedAt = 0;  // the frame shown when the jump was asked for
    bool operator==(const Landing&) const = default;
  };
  std::vector<Landing> landings;
  // Per jump: how many times the engine looked for the frontend's end while the jump played
  // unseen (it looks at every frame that is a multiple of 4096).
  std::vector<int> looks;
  std::function<void()> beforeTheJumps;

  console::TimeOfDay startTime() override { return {}; }
  void present(const console::TextPage& page, const console::CursorState& cursor, int) override {
    page_ = page;
    cursor_ = cursor;
  }
  void waitFrame() override {}
  void pollInput(console::InputSink&, std::int64_t frame) override {
    if (asked_) {
      // The first control reading after the jump: the page shown is the frame it landed on.
      landings.push_back(
          {frame - 1, platform::screenDump(page_, cursor_), control_.note(), askedAt_});
      looks.push_back(looks_);
      asked_ = false;
    }
    if (frame - 1 < first_ || next_ == jumps_.size()) return;
    if (next_ == 0 && beforeTheJumps) beforeTheJumps();
    control_.jumpTo(jumps_[next_++]);
    asked_ = true;
    askedAt_ = frame;  // taken up at the next control reading, with this frame played
    looks_ = 0;
  }
  void pollEnd(console::InputSink&, std::int64_t frame) override {
    // A tune's end looks too, at any frame: only the jump's own looks are counted.
    if (frame % 4096 == 0 && frame != lastLook_) ++looks_;
    lastLook_ = frame;
  }
  void waitInput(console::InputSink&, std::int64_t) override {}
  void waitForTones(console::ToneSource& tones) override { (void)tones.takeTone(); }

 private:
  app::SeekControl& control_;
  std::vector<app::SeekPosition> jumps_;
  std::int64_t first_;
  std::size_t next_ = 0;
  bool asked_ = false;
  std::int64_t askedAt_ = 0;
  int looks_ = 0;
  std::int64_t lastLook_ = -1;
  console::TextPage page_{};
  console::CursorState cursor_{};
};

}  // namespace slivo_test
