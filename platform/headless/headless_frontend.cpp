// SPDX-License-Identifier: GPL-2.0-or-later
// The headless frontend's page, input and tone clock.
#include "platform/headless/headless_frontend.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

const console::TextPage kBlankPage{};

}  // namespace

HeadlessFrontend::HeadlessFrontend(console::Pace pace, console::TimeOfDay start)
    : pace_(pace), ticksPerFrame_(pace.musicTicksPerFrame()), start_(start), page_(&kBlankPage) {}

void HeadlessFrontend::present(const console::TextPage& page,
                               const console::CursorState& cursor,
                               int border) {
  page_ = &page;
  cursor_ = cursor;
  border_ = border;
}

void HeadlessFrontend::pollInput(console::InputSink&, std::int64_t frame) {
  // The PC timer's rate is exactly 32 ticks a frame; other rates go to the nearest whole tick.
  const std::int64_t frameTick =
      pace_.isPcTimer() ? frame * 32 : std::llround(static_cast<double>(frame) * ticksPerFrame_);
  // Waiting for tones may have taken the clock past the frames.
  nowTick_ = std::max(nowTick_, frameTick);
  if (!idle_ && busyUntilTick_ <= nowTick_ && tones_ != nullptr) take(*tones_);
}

void HeadlessFrontend::waitInput(console::InputSink& sink, std::int64_t) {
  sink.endRequested(console::EndKind::kStop, 0, "");
}

void HeadlessFrontend::tonesQueued() {
  if (tones_ != nullptr && (idle_ || busyUntilTick_ <= nowTick_)) take(*tones_);
}

void HeadlessFrontend::waitForTones(console::ToneSource& tones) {
  if (!idle_) nowTick_ = std::max(nowTick_, busyUntilTick_);
  take(tones);
}

void HeadlessFrontend::silence() {
  idle_ = true;
  busyUntilTick_ = nowTick_;
}

// Takes every entry that starts by now. An entry follows the previous one without a gap; after the
// player fell idle it starts now, the tick of the frame in which it was queued.
void HeadlessFrontend::take(console::ToneSource& tones) {
  while (idle_ || busyUntilTick_ <= nowTick_) {
    auto tone = tones.takeTone();
    if (!tone) {
      idle_ = true;
      return;
    }
    const std::int64_t startTick = idle_ ? nowTick_ : busyUntilTick_;
    if (logging_ && tone->frequencyHz != 0) {
      toneLog_.push_back(SoundedTone{startTick, tone->frequencyHz, tone->durationTicks});
    }
    busyUntilTick_ = startTick + tone->durationTicks;
    idle_ = false;
  }
}

}  // namespace platform
