// SPDX-License-Identifier: GPL-2.0-or-later
// The capturing frontend: pictures at the frames' times with the blinking between them, and the
// tones of the headless clock played through the synthesiser.
#include "platform/capture/capture_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/window/window_geometry.h"

namespace platform {
namespace {

constexpr std::int64_t kTimerHz = 1193180;
constexpr std::int64_t kPeriodsPerTick = 2048;
constexpr std::size_t kSoundChunk = 4096;

// The sample at which music tick `tick` begins, counted as the synthesiser counts its entries.
std::int64_t sampleOfTick(std::int64_t tick) {
  // In whole timer seconds and a rest, so that a run of any length keeps its exact sample.
  const std::int64_t whole = tick / kTimerHz;
  const std::int64_t rest = tick % kTimerHz;
  return whole * kPeriodsPerTick * kCaptureSampleRate +
         rest * kPeriodsPerTick * kCaptureSampleRate / kTimerHz;
}

std::int64_t sampleOfSeconds(double seconds) {
  return std::llround(seconds * kCaptureSampleRate);
}

std::int64_t millisecondsOf(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 1e-9));
}

}  // namespace

// The tones the headless clock took, one after the other with the silences between them as silent
// entries, up to the tick the clock has reached: what the synthesiser of a live frontend would
// have been given.
class CaptureMachine::ToneTrack final : public console::ToneSource {
 public:
  explicit ToneTrack(const HeadlessFrontend& clock) : clock_(clock) {}

  void knownUntil(std::int64_t tick) { known_ = tick; }

  std::optional<console::Tone> takeTone() override {
    const auto& log = clock_.toneLog();
    if (next_ < log.size() && log[next_].startTick <= handed_) {
      const HeadlessFrontend::SoundedTone& tone = log[next_++];
      // A tone cut short by the end of the program may overlap the next: that one follows it.
      handed_ = std::max(handed_, tone.startTick) + tone.durationTicks;
      return console::Tone{tone.frequencyHz, tone.durationTicks};
    }
    const std::int64_t limit = std::min(next_ < log.size() ? log[next_].startTick : known_, known_);
    if (limit <= handed_) return std::nullopt;
    const std::int64_t gap = std::min<std::int64_t>(limit - handed_, std::int64_t{1} << 24);
    handed_ += gap;
    return console::Tone{0, static_cast<std::uint32_t>(gap)};
  }

 private:
  const HeadlessFrontend& clock_;
  std::size_t next_ = 0;
  std::int64_t handed_ = 0;  // the tick the entries handed out reach
  std::int64_t known_ = 0;
};

CaptureMachine::CaptureMachine(console::Pace pace,
                               CaptureSpan span,
                               CaptureNeeds needs,
                               CaptureSink& sink,
                               PageSink* pages)
    : pace_(pace),
      span_(span),
      needs_(needs),
      sink_(sink),
      pages_(pages),
      inner_(pace),
      start_(secondsOf(span.from)),
      end_(secondsOf(span.to + 1)),
      synth_(kCaptureSampleRate) {
  inner_.logTones(needs_.sound);
  if (needs_.pictures) {
    const window::Rect area =
        window::textArea(needs_.width, needs_.height, needs_.squarePixels, false);
    areaX_ = area.x;
    areaY_ = area.y;
    scaler_ = vga::SharpScaler(vga::kTextWidth, vga::kTextHeight, area.width, area.height);
    text_.resize(static_cast<std::size_t>(vga::kTextWidth) * vga::kTextHeight);
    lastText_.resize(text_.size());
    area_.resize(static_cast<std::size_t>(area.width) * area.height);
    picture_.resize(static_cast<std::size_t>(needs_.width) * needs_.height);
  }
  if (needs_.sound) {
    track_ = std::make_unique<ToneTrack>(inner_);
    floats_.resize(kSoundChunk);
    samples_.reserve(kSoundChunk);
  }
}

CaptureMachine::~CaptureMachine() = default;

double CaptureMachine::secondsOf(std::int64_t frame) const {
  return static_cast<double>(frame) * pace_.frameSeconds();
}

void CaptureMachine::present(const console::TextPage& page,
                             const console::CursorState& cursor,
                             int border) {
  inner_.present(page, cursor, border);
  const double now = secondsOf(frame_);
  advanceTo(now);
  page_ = page;
  cursor_ = cursor;
  border_ = border;
  if (!started_ || now >= end_) return;
  if (pages_ != nullptr) pages_->page(page_, cursor_, border_, now - start_);
  if (needs_.pictures) showPicture(vga::blinkPhaseAt(millisecondsOf(now)), now);
}

void CaptureMachine::pollInput(console::InputSink& sink, std::int64_t frame) {
  inner_.pollInput(sink, frame);
  frame_ = frame;
  advanceTo(secondsOf(frame));
  takeSound();
  if (onFrame_) {
    if (const int status = onFrame_(frame)) sink.endRequested(console::EndKind::kStop, status, "");
  }
}

void CaptureMachine::tonesQueued() {
  inner_.tonesQueued();
}

void CaptureMachine::waitForTones(console::ToneSource& tones) {
  inner_.waitForTones(tones);
  takeSound();
}

void CaptureMachine::advanceTo(double seconds) {
  if (!started_ && seconds >= start_) {
    // The span begins with the page shown then, however long ago it was presented.
    started_ = true;
    shownAt_ = start_;
    if (pages_ != nullptr) pages_->page(page_, cursor_, border_, 0.0);
    if (needs_.pictures) showPicture(vga::blinkPhaseAt(millisecondsOf(start_)), start_);
  }
  if (started_ && needs_.pictures && vga::dependsOnBlink(page_, cursor_)) {
    const double until = std::min(seconds, end_);
    for (;;) {
      const std::int64_t change = vga::nextBlinkChangeMs(millisecondsOf(shownAt_));
      const double at = static_cast<double>(change) / 1000.0;
      if (at >= until) break;
      showPicture(vga::blinkPhaseAt(change), at);
      shownAt_ = at;
    }
  }
  shownAt_ = std::max(shownAt_, seconds);
}

void CaptureMachine::showPicture(vga::BlinkPhase blink, double seconds) {
  vga::Target target;
  target.pixels = text_.data();
  vga::render(page_, cursor_, border_, blink, target);
  // The rows that differ from the last picture are all the scaler and the output need again.
  int first = 0;
  int end = vga::kTextHeight;
  if (drawn_) {
    const std::size_t row = static_cast<std::size_t>(vga::kTextWidth);
    while (first < end && std::memcmp(&text_[first * row], &lastText_[first * row],
                                      row * sizeof(std::uint32_t)) == 0) {
      ++first;
    }
    while (end > first && std::memcmp(&text_[(end - 1) * row], &lastText_[(end - 1) * row],
                                      row * sizeof(std::uint32_t)) == 0) {
      --end;
    }
    if (first == end && (border_ & 15) == drawnBorder_) return;  // nothing changed
  }
  std::copy(text_.begin() + first * vga::kTextWidth, text_.begin() + end * vga::kTextWidth,
            lastText_.begin() + first * vga::kTextWidth);

  const int areaWidth = scaler_.targetWidth();
  const int areaHeight = scaler_.targetHeight();
  vga::RowRange rows{0, areaHeight};
  if (first < end) {
    scaler_.scale(text_.data(), vga::kTextWidth, {first, end}, area_.data(), areaWidth);
    rows = drawn_ ? scaler_.targetRowsOf({first, end}) : rows;
  } else {
    rows = {0, 0};
  }
  if (!drawn_ || (border_ & 15) != drawnBorder_) {
    // The border fills everything around the text area, as the window's does.
    std::fill(picture_.begin(), picture_.end(),
              0xFF000000u | vga::kPalette[static_cast<std::size_t>(border_ & 15)]);
    rows = {0, areaHeight};
  }
  for (int y = rows.first; y < rows.end; ++y) {
    const std::uint32_t* from = &area_[static_cast<std::size_t>(y) * areaWidth];
    std::uint32_t* to = &picture_[static_cast<std::size_t>(y + areaY_) * needs_.width +
                                  static_cast<std::size_t>(areaX_)];
    for (int x = 0; x < areaWidth; ++x)
      to[x] = from[x] | 0xFF000000u;  // opaque, whatever the scaler blended
  }
  drawn_ = true;
  drawnBorder_ = border_ & 15;
  blink_ = blink;
  sink_.picture(CapturedPicture{needs_.width, needs_.height, picture_}, seconds - start_);
}

void CaptureMachine::takeSound() {
  if (!needs_.sound) return;
  const std::int64_t known = inner_.toneTick();
  track_->knownUntil(known);
  renderSoundTo(std::min(sampleOfTick(known), sampleOfSeconds(end_)));
}

void CaptureMachine::renderSoundTo(std::int64_t target) {
  const std::int64_t first = sampleOfSeconds(start_);
  while (samplesRendered_ < target) {
    const std::int64_t count =
        std::min<std::int64_t>(target - samplesRendered_, static_cast<std::int64_t>(kSoundChunk));
    synth_.render(*track_, floats_.data(), static_cast<std::size_t>(count));
    samples_.clear();
    for (std::int64_t i = std::max<std::int64_t>(0, first - samplesRendered_); i < count; ++i) {
      const float value = std::clamp(floats_[static_cast<std::size_t>(i)], -1.0f, 1.0f);
      samples_.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0f)));
    }
    samplesRendered_ += count;
    if (!samples_.empty()) sink_.sound(samples_);
  }
}

bool CaptureMachine::finish(std::string& error) {
  advanceTo(end_);
  if (needs_.sound) {
    // The tones taken by then play out; after them the speaker is silent to the span's end.
    track_->knownUntil(std::numeric_limits<std::int64_t>::max() / 4);
    renderSoundTo(sampleOfSeconds(end_));
  }
  return sink_.finish(end_ - start_, error);
}

}  // namespace platform
