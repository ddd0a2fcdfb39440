// SPDX-License-Identifier: GPL-2.0-or-later
// The frontend of a capture: a headless machine that also turns what it is shown into pictures
// (the window's drawing: the VGA text mode, sharply scaled, the border around it) and what it
// sounds into samples (the square-wave synthesiser), at the times the recording's pace gives the
// frames, and hands them to a CaptureSink.
//
// A replay runs over it at full speed; the frames outside the span are played but not captured.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine.h"
#include "console/pace.h"
#include "console/text_page.h"
#include "platform/capture/capture_sink.h"
#include "platform/headless/headless_frontend.h"
#include "platform/sound/square_synth.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"

namespace platform {

// The frames a capture takes, both included: frame F shows from F frame lengths after the start
// for one frame length.
struct CaptureSpan {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// What a sink needs of the run.
struct CaptureNeeds {
  bool pictures = true;
  bool sound = false;
  bool pages = false;  // the pages themselves, for a sink that draws text (PageSink)
  int width = 960;
  int height = 720;
  bool squarePixels = false;
};

// The pages as presented, for a sink that writes text rather than pixels.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // The page shown from `seconds` (counted from the start of the span); the first at 0.
  virtual void page(const console::TextPage& page,
                    const console::CursorState& cursor,
                    int border,
                    double seconds) = 0;
};

class CaptureMachine final : public console::Machine {
 public:
  CaptureMachine(console::Pace pace,
                 CaptureSpan span,
                 CaptureNeeds needs,
                 CaptureSink& sink,
                 PageSink* pages = nullptr);
  ~CaptureMachine() override;

  // Called at every frame read, with its number: for a progress report. A status other than 0
  // ends the run with it at once (a signal that ends the program).
  void onFrame(std::function<int(std::int64_t)> callback) { onFrame_ = std::move(callback); }

  // After the run: the rest of the span (the last page held to its end) and the sink's finish.
  bool finish(std::string& error);

  // The seconds from the start of the recording at which frame `frame` begins.
  double secondsOf(std::int64_t frame) const;

  void connectTones(console::ToneSource& tones) override { inner_.connectTones(tones); }
  void disconnectTones() override { inner_.disconnectTones(); }
  console::TimeOfDay startTime() override { return inner_.startTime(); }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override {}
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override {
    inner_.waitInput(sink, frame);
  }
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override { inner_.silence(); }

 private:
  // Brings the capture up to `seconds` from the start of the recording: the blink changes of the
  // page shown until then, and the sound.
  void advanceTo(double seconds);
  void takeSound();
  // Renders the sound up to sample `target` from the start of the recording, handing on the span's.
  void renderSoundTo(std::int64_t target);
  // Draws the page held with `blink` and hands it on at `seconds` if it differs from the last.
  void showPicture(vga::BlinkPhase blink, double seconds);
  bool inSpan(double seconds) const { return seconds >= start_ && seconds < end_; }

  console::Pace pace_;
  CaptureSpan span_;
  CaptureNeeds needs_;
  CaptureSink& sink_;
  PageSink* pages_;
  HeadlessFrontend inner_;
  std::function<int(std::int64_t)> onFrame_;

  double start_;  // the span in seconds from the start of the recording
  double end_;
  std::int64_t frame_ = 0;  // the last frame read
  double shownAt_ = 0;      // where the capture has got to
  bool started_ = false;    // the span's first picture has been given

  // The page as last presented, kept: the caller's may change before it is drawn.
  console::TextPage page_{};
  console::CursorState cursor_{};
  int border_ = 0;
  bool pageChanged_ = true;

  // The pictures: the text area as the renderer draws it, scaled into the window's place in the
  // output, the border colour around it.
  vga::SharpScaler scaler_;
  int areaX_ = 0, areaY_ = 0;
  std::vector<std::uint32_t> text_, lastText_;
  std::vector<std::uint32_t> area_;
  std::vector<std::uint32_t> picture_;
  std::optional<vga::BlinkPhase> blink_;  // of the last picture drawn
  int drawnBorder_ = -1;
  bool drawn_ = false;

  // The sound: the tones the headless clock took, played again through the synthesiser.
  class ToneTrack;
  std::unique_ptr<ToneTrack> track_;
  SquareSynth synth_;
  std::int64_t samplesRendered_ = 0;  // from the start of the recording
  std::vector<float> floats_;
  std::vector<std::int16_t> samples_;
};

}  // namespace platform
