// SPDX-License-Identifier: GPL-2.0-or-later
// The browser frontend: the page drawn into a canvas, keys and gamepads from the page, tones on Web
// Audio, and the pace kept with sleeps that hand control back to the browser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/machine.h"
#include "console/pace.h"
#include "platform/shared/frame_pacer.h"
#include "platform/shared/gamepad_mapping.h"
#include "platform/shared/port_delivery.h"
#include "platform/vga/changed_rows.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/web/web_tones.h"

namespace platform::web {

// One run of the program; the page's script is set up once before the first (slivo_web_init). Every
// wait (a frame's slot, the line editor's wait for a key) sleeps with emscripten_sleep, so the
// program's blocking flow yields to the browser's event loop.
class WebFrontend final : public console::Machine {
 public:
  // `takeReplay` is called when the page offers a recording; true when it is to be replayed, which
  // ends this run at once.
  explicit WebFrontend(console::Pace pace = {}, std::function<bool()> takeReplay = {});

  void connectTones(console::ToneSource& tones) override;
  void disconnectTones() override { tones_.disconnect(); }
  console::TimeOfDay startTime() override;
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

  // After the program has ended: tells the page (with the run's recording, to offer for saving),
  // then waits until the player asks for a new run or a recording to replay is taken.
  void waitForRestart(const std::string& message, const std::string& recording);

 private:
  // Delivers the keys typed and the gamepads' changes since the last call, and at the question
  // (the line editor waiting) the keys a pad's press answers with; true when anything was
  // delivered.
  bool deliverInput(console::InputSink& sink, bool atQuestion);
  void pollGamepad(console::InputSink& sink, bool atQuestion, bool& delivered);
  // Tells the page whether the line editor waits for a key (it then offers the keys for the
  // answer) or frames run.
  void showLineEditorWaiting(bool waiting);
  // Sleeps until deadlineMs on the page's clock, keeping the tones and the blinking going.
  void sleepUntil(double deadlineMs);
  // Sleeps once, for at most maxMs: tones, blinking.
  void idle(double maxMs);
  // Puts into the canvas the rows that changed since it was last drawn (vga/changed_rows.h), or
  // the whole picture, border included; the whole when the page has sized the canvas anew. The
  // canvas never shows the cursor: the page blinks it on a layer of its own (drawCursor).
  void redraw(bool whole);
  // Gives the page the cursor's layer when the cursor or the picture around it changed: the
  // canvas's pixels that the lit cursor changes, drawn lit, which the page shows and hides at the
  // blink's pace by itself, so that a waiting program need not wake at every blink.
  void drawCursor(vga::RowMask redrawn);
  // Takes the canvas's size from the page; true when it changed (the scaler is then new).
  bool takeCanvasSize();
  // Scales the picture's rows `changed` to the canvas's size and puts what changed into it.
  void show(vga::RowRange changed);
  double elapsedMs() const;
  // Whether a recording offered by the page was taken for replaying.
  bool replayTaken();

  console::Pace pace_;
  std::function<bool()> takeReplay_;
  WebTones tones_;
  double startMs_ = 0;
  FramePacer pacer_;

  console::TextPage page_{};
  console::CursorState cursor_{};
  int border_ = 0;
  bool blinking_ = false;              // whether the canvas depends on the characters' blink
  vga::DrawnPicture drawn_;            // what the canvas shows
  console::CursorState layered_{};     // the cursor on the page's layer; not visible: none
  std::vector<std::uint32_t> pixels_;  // the picture at its own size, border included
  std::vector<std::uint32_t> litRow_;  // the cursor's text row, lit, at the picture's own size
  vga::SharpScaler scaler_;            // the picture to the canvas's device pixels
  std::vector<std::uint32_t> scaled_;  // what the canvas shows

  PortDelivery port_;  // what the pads last gave; nothing before the first pad
  std::array<std::optional<PadState>, 2> pads_;  // the last reading of each slot; none: no pad
  bool lineEditorShown_ = false;
};

// The picture: the 720x400 text area with the border around it, scaled to the canvas's device
// pixels. Its pixels are shown 1.35 times as tall as wide (so the text area fills a 4:3 box, as on
// a monitor), and the page lays the canvas out in that shape.
inline constexpr int kBorderPixels = 16;
inline constexpr int kCanvasWidth = 720 + 2 * kBorderPixels;
inline constexpr int kCanvasHeight = 400 + 2 * kBorderPixels;
// The largest canvas side drawn: beyond it the picture is stretched by the browser.
inline constexpr int kMaxCanvasSide = 4096;

}  // namespace platform::web
