// SPDX-License-Identifier: GPL-2.0-or-later
// The browser frontend's Machine.
#include "platform/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/shared/cp437.h"
#include "platform/shared/pad_buttons.h"
#include "platform/shared/question_pad.h"
#include "platform/vga/changed_rows.h"
#include "platform/vga/text_renderer.h"
#include "platform/web/web_bridge.h"

namespace platform::web {
namespace {

constexpr int kWidth = kCanvasWidth;
constexpr int kHeight = kCanvasHeight;
static_assert(kWidth == vga::kTextWidth + 2 * kBorderPixels);
static_assert(kHeight == vga::kTextHeight + 2 * kBorderPixels);

// The longest single sleep: the tones' lookahead must outlast it.
constexpr double kMaxSleepMs = 100;
// With no pad to read and no tone to schedule, a wait wakes only for what the page tells it of
// (a key, a new layout) or for the cursor's blink; this only bounds a missed wake-up.
constexpr double kMaxQuietSleepMs = 1000;

// The page's clock (performance.now) for the frame pace: the clock of the page's other waits, and
// no system clock linked in for it (whose failure would bring the C library's error messages).
FramePacer::Clock::time_point pageNow() {
  return FramePacer::Clock::time_point(std::chrono::duration_cast<FramePacer::Clock::duration>(
      std::chrono::duration<double, std::milli>(emscripten_get_now())));
}
}  // namespace

WebFrontend::WebFrontend(console::Pace pace, std::function<bool()> takeReplay)
    : pace_(pace),
      takeReplay_(std::move(takeReplay)),
      pacer_(pace.frameSeconds()),
      pixels_(static_cast<std::size_t>(kWidth) * kHeight),
      litRow_(static_cast<std::size_t>(kWidth) * vga::kCellHeight) {
  startMs_ = emscripten_get_now();
  slivo_web_started();
  slivo_web_picture(pixels_.data(), kWidth, kHeight);
  slivo_web_text(page_.cells.data());
  takeCanvasSize();
  redraw(true);
}

void WebFrontend::connectTones(console::ToneSource& tones) {
  tones_.connect(tones);
}

console::TimeOfDay WebFrontend::startTime() {
  return console::TimeOfDay{slivo_web_local_hundredths()};
}

void WebFrontend::present(const console::TextPage& page,
                          const console::CursorState& cursor,
                          int border) {
  page_ = page;
  cursor_ = cursor;
  const bool borderChanged = border != border_;
  border_ = border;
  blinking_ = vga::dependsOnBlink(page_, console::CursorState{});
  redraw(borderChanged);
}

void WebFrontend::redraw(bool whole) {
  if (takeCanvasSize()) whole = true;
  // The canvas is drawn as in the cursor's dark phase: the page lights the cursor on its layer.
  const vga::BlinkPhase blink{vga::blinkPhaseAt(static_cast<std::int64_t>(elapsedMs())).characters,
                              false};
  const vga::Target target{pixels_.data(), kWidth, kBorderPixels, kBorderPixels,
                           vga::PixelFormat::kRgba8888};
  vga::RowMask redrawn = vga::kAllRows;
  if (whole) {
    vga::render(page_, cursor_, border_, blink, target);
    scaler_.forget();
    show({0, kHeight});
  } else {
    // Most frames change a few rows (the skier, the clock); only those go into the canvas.
    redrawn = vga::changedRows(drawn_, page_, cursor_, blink);
    vga::forEachBand(redrawn, [&](int first, int last) {
      vga::renderRows(page_, cursor_, border_, blink, target, first, last);
      const int top = kBorderPixels + (first - 1) * vga::kCellHeight;
      show({top, top + (last - first + 1) * vga::kCellHeight});
    });
  }
  drawn_ = {page_, cursor_, blink};
  drawCursor(redrawn);
}

void WebFrontend::drawCursor(vga::RowMask redrawn) {
  const int row = cursor_.row;
  const bool onPage = cursor_.visible && row >= 1 && row <= console::kRows && cursor_.column >= 1 &&
                      cursor_.column <= console::kColumns;
  if (!onPage) {
    if (layered_.visible) slivo_web_cursor(nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0);
    layered_.visible = false;
    return;
  }
  // The layer also holds pixels of the rows above and below, where the scaler blends them in.
  const vga::RowMask near = (vga::RowMask{7} << row) >> 2;
  if (cursor_ == layered_ && (redrawn & near) == 0) return;
  layered_ = cursor_;

  const vga::Target target{pixels_.data(), kWidth, kBorderPixels, kBorderPixels,
                           vga::PixelFormat::kRgba8888};
  const int top = kBorderPixels + (row - 1) * vga::kCellHeight;
  const vga::RowRange rows{top, top + vga::kCellHeight};
  const int width = scaler_.targetWidth();
  // The row lit: what the scaler writes anew is the layer.
  vga::renderRows(page_, cursor_, border_, {drawn_.blink.characters, true}, target, row, row);
  const auto litFirst = pixels_.begin() + static_cast<std::ptrdiff_t>(top) * kWidth;
  std::copy(litFirst, litFirst + static_cast<std::ptrdiff_t>(kWidth) * vga::kCellHeight,
            litRow_.begin());
  const vga::Region lit = scaler_.scale(pixels_.data(), kWidth, rows, scaled_.data(), width);
  slivo_web_cursor(scaled_.data(), width, lit.x, lit.y, lit.width, lit.height, startMs_,
                   litRow_.data(), top);
  // And back to what the canvas shows.
  vga::renderRows(page_, cursor_, border_, drawn_.blink, target, row, row);
  scaler_.scale(pixels_.data(), kWidth, rows, scaled_.data(), width);
}

bool WebFrontend::takeCanvasSize() {
  int size[2] = {};
  slivo_web_canvas_size(size);
  // Before the page's layout, and for a canvas laid out to nothing, the picture's own size.
  const int width = size[0] > 0 ? std::min(size[0], kMaxCanvasSide) : kWidth;
  const int height = size[1] > 0 ? std::min(size[1], kMaxCanvasSide) : kHeight;
  if (width == scaler_.targetWidth() && height == scaler_.targetHeight()) return false;
  scaler_ = vga::SharpScaler(kWidth, kHeight, width, height);
  scaled_.assign(static_cast<std::size_t>(width) * height, 0);
  return true;
}

void WebFrontend::show(vga::RowRange changed) {
  const int width = scaler_.targetWidth();
  const vga::Region region = scaler_.scale(pixels_.data(), kWidth, changed, scaled_.data(), width);
  if (region.empty()) return;
  slivo_web_present(scaled_.data(), width, scaler_.targetHeight(), region.x, region.y, region.width,
                    region.height);
}

double WebFrontend::elapsedMs() const {
  return emscripten_get_now() - startMs_;
}

// Frames keep to absolute deadlines, one frame's length apart, so that the time a frame spends
// computing and a timer's lateness do not add up into a slower pace.
void WebFrontend::waitFrame() {
  showLineEditorWaiting(false);
  // A hidden page (another tab, a minimised window) pauses the game: no frame passes, so its clock
  // stands still, and the pace starts again from the moment the page is shown.
  if (slivo_web_wait_visible() != 0) pacer_.restartAt(pageNow());
  const auto now = pageNow();
  const double leftMs = std::chrono::duration<double, std::milli>(pacer_.next(now) - now).count();
  sleepUntil(emscripten_get_now() + leftMs);
}

void WebFrontend::pollInput(console::InputSink& sink, std::int64_t) {
  deliverInput(sink, false);
}

void WebFrontend::waitInput(console::InputSink& sink, std::int64_t) {
  showLineEditorWaiting(true);
  while (!deliverInput(sink, true))
    idle(kMaxQuietSleepMs);
  // The line editor's frames do not count, but the pace starts again from here.
  pacer_.restartAt(pageNow());
}

void WebFrontend::showLineEditorWaiting(bool waiting) {
  if (waiting == lineEditorShown_) return;
  lineEditorShown_ = waiting;
  slivo_web_line_editor(waiting ? 1 : 0);
}

void WebFrontend::tonesQueued() {
  tones_.tonesQueued();
}

void WebFrontend::waitForTones(console::ToneSource& tones) {
  tones_.waitForTones(tones);
}

void WebFrontend::silence() {
  tones_.silence();
}

void WebFrontend::sleepUntil(double deadlineMs) {
  for (;;) {
    const double leftMs = deadlineMs - emscripten_get_now();
    if (leftMs <= 0) break;
    idle(leftMs);
  }
  tones_.pump();
}

void WebFrontend::idle(double maxMs) {
  tones_.pump();
  const bool quiet = !pads_[0] && !tones_.busy();
  double sleepMs = std::min(maxMs, quiet ? kMaxQuietSleepMs : kMaxSleepMs);
  // A page laid out anew (a turned phone, a resized window) gets its picture at once.
  if (takeCanvasSize()) redraw(true);
  // Blinking characters are in the canvas; the cursor blinks by itself (drawCursor).
  if (blinking_) {
    const auto nowMs = static_cast<std::int64_t>(elapsedMs());
    const bool characters = vga::blinkPhaseAt(nowMs).characters;
    if (characters != drawn_.blink.characters) redraw(false);
    std::int64_t nextMs = vga::nextBlinkChangeMs(nowMs);
    if (vga::blinkPhaseAt(nextMs).characters == characters) nextMs = vga::nextBlinkChangeMs(nextMs);
    sleepMs = std::min(sleepMs, static_cast<double>(nextMs - nowMs));
  }
  // Whole milliseconds, rounded up: a wait cut short by the fraction would end just before its
  // deadline and take a second, one-millisecond wait (a task of its own) to reach it.
  slivo_web_sleep(static_cast<int>(std::max(1.0, std::ceil(sleepMs))));
}

bool WebFrontend::replayTaken() {
  return slivo_web_replay_offered() != 0 && takeReplay_ && takeReplay_();
}

bool WebFrontend::deliverInput(console::InputSink& sink, bool atQuestion) {
  // A recording to watch replaces this run, as it stands, whatever it was doing.
  if (replayTaken()) {
    sink.endRequested(console::EndKind::kStop, 0, "");
    return true;
  }
  bool delivered = false;
  for (int key = slivo_web_take_key(); key >= 0; key = slivo_web_take_key()) {
    if (key & kExtendedKey) {
      const char text[2] = {'\0', static_cast<char>(key & 0xFF)};
      sink.keyTyped(std::string_view(text, 2));
      delivered = true;
    } else if (const auto code = unicodeToCp437(static_cast<char32_t>(key))) {
      const char text = static_cast<char>(*code);
      sink.keyTyped(std::string_view(&text, 1));
      delivered = true;
    }
  }
  pollGamepad(sink, atQuestion, delivered);
  return delivered;
}

void WebFrontend::pollGamepad(console::InputSink& sink, bool atQuestion, bool& delivered) {
  int words[8] = {};
  slivo_web_read_gamepads(words);
  std::array<std::optional<PadState>, 2> pads;
  for (int slot = 0; slot < 2; ++slot) {
    const int* w = words + 4 * slot;
    if (w[0] == 0) continue;
    pads[static_cast<std::size_t>(slot)] =
        padFromBits(w[1], w[2], static_cast<std::uint32_t>(w[3]));
  }
  const std::array<std::optional<PadState>, 2> previous = pads_;
  pads_ = pads;

  // Until a pad shows up no joystick answers; one that goes away leaves its stick centred and
  // its buttons up.
  const bool anyPad = pads[0].has_value();
  const PortReading reading =
      portReading(pads[0] ? &*pads[0] : nullptr, pads[1] ? &*pads[1] : nullptr);
  if ((anyPad || port_.started()) && port_.deliver(sink, reading)) delivered = true;

  if (!atQuestion) return;
  for (std::size_t slot = 0; slot < pads.size(); ++slot) {
    if (!pads[slot]) continue;
    for (const std::string_view key :
         questionKeys(previous[slot].value_or(PadState{}), *pads[slot])) {
      sink.keyTyped(key);
      delivered = true;
    }
  }
}

void WebFrontend::waitForRestart(const std::string& message, const std::string& recording) {
  slivo_web_ended(message.c_str(), recording.c_str());
  while (slivo_web_take_restart() == 0 && !replayTaken())
    idle(kMaxQuietSleepMs);
}

}  // namespace platform::web
