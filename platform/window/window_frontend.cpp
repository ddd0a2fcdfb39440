// SPDX-License-Identifier: GPL-2.0-or-later
// The window frontend: an SDL2 window that shows the text page, turns keys into what pollKey
// returns and keeps the frame pace; sound and gamepads come from the program's choice of drivers,
// handed in with the options.
#include "platform/window/window_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/frontend.h"
#include "platform/shared/end_signals.h"
#include "platform/shared/frame_pacer.h"
#include "platform/shared/quoted_text.h"
#include "platform/shared/time_of_day.h"
#include "platform/sound/silent_tones.h"
#include "platform/vga/changed_rows.h"
#include "platform/vga/icon.h"
#include "platform/window/session_bus.h"
#include "platform/window/window_compose.h"
#include "platform/window/window_fullscreen.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_presenter.h"
#include "platform/window/window_screenshot.h"
#include "platform/window/window_system_watch.h"
#include "platform/window/window_wait.h"

namespace platform {
namespace window {
namespace {

using Clock = std::chrono::steady_clock;

// Minimised, the window waits for the window system to show it again; this only bounds the wait,
// should that news never come.
constexpr auto kMinimisedCheck = std::chrono::seconds(1);
// At the question, pads are read at this interval while any is connected (they send nothing that
// ends a wait), and otherwise once a second to notice one plugged in.
constexpr auto kPadReading = std::chrono::milliseconds(50);
constexpr auto kPadArrival = std::chrono::seconds(1);
constexpr int kStatusWindowSystemLost = console::exitStatusForSignal(SIGHUP);

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool hasWindowSystem() {
#if defined(__unix__) && !defined(__APPLE__)
  // An explicit SDL video driver (offscreen, kmsdrm, ...) needs neither.
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER");
#else
  return true;
#endif
}

// Where the window system was looked for, for a message: DISPLAY=':9', WAYLAND_DISPLAY='wayland-0'.
std::string windowSystemNames() {
  std::string names;
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (!isSet(name)) continue;
    if (!names.empty()) names += " or ";
    names += std::string(name) + "=" + quoted(std::getenv(name));
  }
  return names.empty() ? "the default display" : names;
}

// Counts what reaches the sink, so that waitInput knows when something was delivered.
class CountingSink final : public console::InputSink {
 public:
  explicit CountingSink(console::InputSink& inner) : inner_(inner) {}
  int delivered() const { return delivered_; }

  void keyTyped(std::string_view keyText) override {
    ++delivered_;
    inner_.keyTyped(keyText);
  }
  void stickMoved(const console::StickCounts& counts) override {
    ++delivered_;
    inner_.stickMoved(counts);
  }
  void buttonChanged(int button, bool down) override {
    ++delivered_;
    inner_.buttonChanged(button, down);
  }
  void endRequested(console::EndKind kind, int status, std::string message) override {
    ++delivered_;
    inner_.endRequested(kind, status, std::move(message));
  }

 private:
  console::InputSink& inner_;
  int delivered_ = 0;
};

class WindowFrontend final : public console::Machine {
 public:
  explicit WindowFrontend(const FrontendOptions& options);
  ~WindowFrontend() override;

  void connectTones(console::ToneSource& tones) override;
  void disconnectTones() override;
  console::TimeOfDay startTime() override { return localTimeOfDay(); }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override { tones_->tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { tones_->waitForTones(tones); }
  void pollEnd(console::InputSink& sink, std::int64_t frame) override;
  void silence() override { tones_->silence(); }

  Capture capture();

 private:
  // Print Screen: the picture into the pictures folder, and the title saying where for a while.
  void takeScreenshot();
  // Puts the title back once the time of a screenshot's message is over.
  void restoreTitle();
  // The window's title: the program's name, and the note while there is one.
  std::string title() const;
  std::optional<Clock::time_point> titleBackAt_;
  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }
  // Shows the picture as it should look now, drawing again the text rows that the page, the
  // cursor or the blink phase changed. `full`: the whole window, not only what changed (exposed,
  // resized).
  void redraw(bool full = false);
  // Redraws when the blink phase has moved on; returns when it next may.
  Clock::time_point keepBlinking();
  // Window events that need no sink (expose, resize, focus, minimise); keys stay queued.
  void takeWindowEvents();
  // Every event of the window, keys included, into the sink; then the gamepads, which at the
  // question (`question`: the line editor waits) also type what answers it.
  void takeAllEvents(console::InputSink& sink, bool question = false);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void toggleFullscreen();
  // The program's own icon (the one its installation ships), for the title bar and the task bar.
  void setIcon();
  // Whether a Break waits among the keys not yet taken (a replay: it stops it, mid-frame too).
  bool breakTyped();
  // The note of FrontendOptions::note, in the title and in the border below the picture.
  void showNote();
  bool minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  // When the pads must next be read while the question waits.
  Clock::time_point padsDue(Clock::time_point now) const;
  // What the first picture does not need, once it has been presented: the icon, the input
  // method's compose table, the sound device and the pads, which would otherwise keep the window
  // black for their start.
  void finishStartUp();
  void openDevices();
  // Maps the window, the first time only: the first picture comes with it, and a game that
  // waits before drawing any still has a window to type into.
  void showWindow();
  // The same for a wait or a look at the keys before any picture: the page as it is.
  void showBeforeWaiting();

  FrontendOptions options_;
  std::unique_ptr<ToneOutput> tones_;
  std::unique_ptr<GamepadInput> gamepads_;
  std::string deviceWarning_;
  bool startedUp_ = false;
  // The compose table is read after the first picture; see window_compose.h.
  bool composeLater_ = false;
  LateInputMethod inputMethod_;
  bool shown_ = false;
  // The source connected while the sound device was not open yet; and whether it was let go.
  console::ToneSource* connectedTones_ = nullptr;
  bool tonesDisconnected_ = false;
  // Before signals_, so that no signal can reach the wait once it has gone.
  std::optional<WindowWait> wait_;
  std::optional<EndSignals> signals_;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPresenter> presenter_;
  std::optional<WindowSystemWatch> watch_;
  std::optional<WindowFullscreen> fullscreen_;
  std::vector<std::uint32_t> text_;  // the text area's 720x400 pixels
  int shownBorder_ = -1;

  console::TextPage page_;  // as presented
  console::CursorState cursor_;
  int border_ = 0;
  // What text_ shows.
  vga::DrawnPicture drawn_;
  bool drawnValid_ = false;

  Clock::time_point start_ = Clock::now();
  FramePacer pacer_;
  bool focusLost_ = false;
  bool closeAsked_ = false;
};

WindowFrontend::WindowFrontend(const FrontendOptions& options)
    : options_(options), pacer_(options.pace.frameSeconds()) {
  // Termination signals end the program through its normal end, with status 128 + N, rather
  // than as the window's close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
#if defined(__unix__) && !defined(__APPLE__)
  bool x11 = isSet("SDL_VIDEODRIVER") && std::strcmp(std::getenv("SDL_VIDEODRIVER"), "x11") == 0;
  // With only DISPLAY set, X is the one to ask: trying the others only fills stderr.
  if (!isSet("SDL_VIDEODRIVER") && !isSet("WAYLAND_DISPLAY") && isSet("DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    x11 = true;
  }
  composeLater_ = composesLater(x11);
#endif
  int started = 0;
  {
    const SdlWithoutInputMethod withoutInputMethod(composeLater_);
    const ScopedVariable sessionBus("DBUS_SESSION_BUS_ADDRESS", noSessionBus());
    started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    throw console::ProgramEnd{
        console::kExitRefused,
        "slivo: cannot open a window at " + windowSystemNames() + ": " + SDL_GetError()};
  }
  // When no window system answers, SDL falls back on a driver that shows nothing; such a driver
  // counts only when SDL_VIDEODRIVER names it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!isSet("SDL_VIDEODRIVER") && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw console::ProgramEnd{console::kExitRefused,
                              "slivo: no window system answers at " + windowSystemNames()};
  }
  signals_.emplace(&WindowWait::wake);
  auto fail = [this](const std::string& what) {
    const std::string message = "slivo: cannot open a window: " + what + ": " + SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    signals_.reset();
    throw console::ProgramEnd{console::kExitRefused, message};
  };

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Rect size = initialWindowSize(usable.w, usable.h, options.window.squarePixels,
                                      options.window.integerScale);
  // Hidden until its first picture is drawn, so that it is mapped once, with that picture; no
  // OpenGL (see WindowPresenter).
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("Slivo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (!window_) fail("no window");
  watch_.emplace(window_);
  wait_.emplace(window_);
  SDL_SetWindowMinimumSize(window_, kPictureWidth / 4, kPictureHeight / 4);
  text_.assign(static_cast<std::size_t>(vga::kTextWidth * vga::kTextHeight), 0);
  try {
    presenter_ = std::make_unique<WindowPresenter>(window_, options.window.squarePixels,
                                                   options.window.integerScale);
  } catch (const console::ProgramEnd&) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    signals_.reset();
    throw;
  }
  fullscreen_.emplace(window_);
  if (options.window.fullscreen) fullscreen_->enter();
  SDL_StartTextInput();

  // Until the first picture is on the screen; see finishStartUp.
  tones_ = std::make_unique<SilentTones>();
  gamepads_ = std::make_unique<NoGamepads>();
  if (options.note != nullptr) options.note->attach([this] { showNote(); });
}

WindowFrontend::~WindowFrontend() {
  if (options_.note != nullptr) options_.note->detach();
  if (tones_) tones_->silence();
  tones_.reset();
  gamepads_.reset();
  signals_.reset();
  wait_.reset();
  SDL_StopTextInput();
  inputMethod_.close(watch_->lost());
  presenter_.reset();
  // Closing a window waits for the window system to say it is gone, which a lost one never does;
  // the process ends soon anyway, and its connection with it.
  if (!watch_->lost()) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (!deviceWarning_.empty()) std::cerr << deviceWarning_ << "\n";
}

void WindowFrontend::present(const console::TextPage& page,
                             const console::CursorState& cursor,
                             int border) {
  page_ = page;
  cursor_ = cursor;
  border_ = border;
  showWindow();
  redraw();
  if (!startedUp_) finishStartUp();
}

void WindowFrontend::showWindow() {
  if (shown_) return;
  shown_ = true;
  // SDL returns once the window is mapped, so the picture drawn next is seen.
  SDL_ShowWindow(window_);
}

void WindowFrontend::showBeforeWaiting() {
  if (shown_) return;
  showWindow();
  redraw(true);
}

void WindowFrontend::finishStartUp() {
  startedUp_ = true;
  setIcon();
  // Before the devices, whose threads could see the locale that the input method is opened in.
  if (composeLater_) inputMethod_.open(window_);
  openDevices();
}

void WindowFrontend::openDevices() {
  std::string soundWarning;
  std::string padWarning;
  // SDL is in the process for the window already, so its sound and pads come first.
  DeviceOptions devices = options_.devices;
  devices.family = DriverFamily::kSdl;
  const DeviceOpeners& open = options_.openDevices;
  if (open.tones != nullptr) {
    std::unique_ptr<ToneOutput> tones = open.tones(devices, soundWarning);
    if (connectedTones_ != nullptr) tones_->disconnect();
    tones_ = std::move(tones);
    // A disconnected source stays so: the new output gets none.
    if (connectedTones_ != nullptr && !tonesDisconnected_) tones_->connect(*connectedTones_);
  }
  if (open.gamepads != nullptr) gamepads_ = open.gamepads(devices, padWarning);
  deviceWarning_ = !soundWarning.empty() ? soundWarning : padWarning;
}

void WindowFrontend::connectTones(console::ToneSource& tones) {
  connectedTones_ = &tones;
  tones_->connect(tones);
}

void WindowFrontend::disconnectTones() {
  tonesDisconnected_ = true;
  tones_->disconnect();
}

void WindowFrontend::redraw(bool full) {
  if (watch_->lost()) return;
  const vga::BlinkPhase blink = vga::blinkPhaseAt(elapsedMs());
  const vga::RowMask rows =
      drawnValid_ ? vga::changedRows(drawn_, page_, cursor_, blink) : vga::kAllRows;
  vga::Target target;
  target.pixels = text_.data();
  vga::forEachBand(rows, [&](int first, int last) {
    vga::renderRows(page_, cursor_, 0, blink, target, first, last);
  });
  drawn_ = {page_, cursor_, blink};
  drawnValid_ = true;
  if (border_ != shownBorder_) full = true;
  shownBorder_ = border_;
  presenter_->show(text_, rows, border_, full);
}

Clock::time_point WindowFrontend::keepBlinking() {
  const std::int64_t now = elapsedMs();
  if (!vga::dependsOnBlink(page_, cursor_)) return Clock::time_point::max();
  if (vga::blinkPhaseAt(now) != drawn_.blink) redraw();
  return start_ + std::chrono::milliseconds(vga::nextBlinkChangeMs(now));
}

void WindowFrontend::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      redraw(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focusLost_ = true;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      closeAsked_ = true;
      break;
    default:
      break;
  }
}

void WindowFrontend::takeWindowEvents() {
  showBeforeWaiting();
  SDL_PumpEvents();
  SDL_Event events[16];
  int count;
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0) {
    for (int i = 0; i < count; ++i)
      handleWindowEvent(events[i].window);
  }
  // A closed window ends a pause, so that the next pollInput can end the program.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) closeAsked_ = true;
  while (SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET,
                        SDL_RENDER_DEVICE_RESET) > 0) {
    drawnValid_ = false;
    redraw(true);
  }
}

void WindowFrontend::takeAllEvents(console::InputSink& sink, bool question) {
  if (const int signal = EndSignals::received()) {
    sink.endRequested(console::EndKind::kQuit, console::exitStatusForSignal(signal), "");
  }
  // As a terminal that went away: as if it had hung up.
  if (watch_->lost()) {
    sink.endRequested(console::EndKind::kQuit, kStatusWindowSystemLost,
                      "slivo: the window system went away");
  }
  restoreTitle();
  showBeforeWaiting();
  SDL_PumpEvents();
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_QUIT, SDL_MOUSEWHEEL)) > 0) {
    for (int i = 0; i < count; ++i) {
      const SDL_Event& event = events[i];
      switch (event.type) {
        case SDL_QUIT:
          closeAsked_ = true;
          break;
        case SDL_WINDOWEVENT:
          handleWindowEvent(event.window);
          break;
        case SDL_TEXTINPUT:
          typeText(event.text.text, sink);
          break;
        case SDL_KEYDOWN: {
          const SDL_Keysym& key = event.key.keysym;
          if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
            if (!event.key.repeat) toggleFullscreen();
            break;
          }
          if (key.sym == SDLK_PRINTSCREEN) {
            if (!event.key.repeat) takeScreenshot();
            break;
          }
          const std::string text = keyWithoutText(key);
          if (!text.empty()) sink.keyTyped(text);
          break;
        }
        default:
          break;
      }
    }
  }
  while (SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET,
                        SDL_RENDER_DEVICE_RESET) > 0) {
    drawnValid_ = false;
    redraw(true);
  }
  // The gamepads of every driver read their state rather than events, so nothing else in
  // the queue is wanted, and it must not pile up there.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  if (focusLost_) {
    focusLost_ = false;
    gamepads_->releaseAll(sink);
  }
  if (closeAsked_) sink.endRequested(console::EndKind::kQuit, 0, "");
  if (question) {
    gamepads_->pollQuestion(sink);
  } else {
    gamepads_->poll(sink);
  }
}

bool WindowFrontend::breakTyped() {
  SDL_Event events[32];
  const int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < count; ++i) {
    if (keyWithoutText(events[i].key.keysym) == "\x03") return true;
  }
  return false;
}

void WindowFrontend::setIcon() {
  constexpr int kIconSize = 64;
  std::vector<std::uint32_t> pixels = vga::drawIcon(kIconSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                         kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // a window without its icon still plays
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

std::string WindowFrontend::title() const {
  const std::string note = options_.note != nullptr ? options_.note->text() : "";
  return note.empty() ? "Slivo" : "Slivo - " + note;
}

void WindowFrontend::showNote() {
  // A screenshot's message keeps the title until its time is over.
  if (!titleBackAt_) SDL_SetWindowTitle(window_, title().c_str());
  presenter_->setNote(options_.note->text());
  redraw(true);
}

void WindowFrontend::toggleFullscreen() {
  fullscreen_->toggle();
  redraw(true);
}

void WindowFrontend::waitFrame() {
  Clock::time_point deadline = pacer_.next(Clock::now());
  bool paused = false;
  for (;;) {
    takeWindowEvents();
    if (closeAsked_ || EndSignals::received() != 0 || watch_->lost()) return;
    if (options_.breakStops && breakTyped()) return;
    const auto now = Clock::now();
    // A minimised window holds the game: no frames pass, so its clock stands still.
    if (minimized()) {
      paused = true;
      wait_->sleepUntil(now + kMinimisedCheck);
      continue;
    }
    if (paused) {
      deadline = pacer_.resumeAt(now);
      paused = false;
    }
    if (now >= deadline) return;
    const auto blinkAt = keepBlinking();
    wait_->sleepUntil(std::min(deadline, blinkAt));
  }
}

void WindowFrontend::pollEnd(console::InputSink& sink, std::int64_t /*frame*/) {
  // Keys stay queued for the next pollInput or waitInput; the window is kept drawn meanwhile.
  takeWindowEvents();
  if (const int signal = EndSignals::received()) {
    sink.endRequested(console::EndKind::kQuit, console::exitStatusForSignal(signal), "");
  } else if (watch_->lost()) {
    sink.endRequested(console::EndKind::kQuit, kStatusWindowSystemLost,
                      "slivo: the window system went away");
  } else if (closeAsked_) {
    sink.endRequested(console::EndKind::kQuit, 0, "");
  } else if (options_.breakStops && breakTyped()) {
    sink.keyTyped("\x03");
  }
}

void WindowFrontend::pollInput(console::InputSink& sink, std::int64_t /*frame*/) {
  takeAllEvents(sink);
}

void WindowFrontend::waitInput(console::InputSink& sink, std::int64_t /*frame*/) {
  CountingSink counting(sink);
  for (;;) {
    takeAllEvents(counting, true);
    if (counting.delivered() > 0) return;
    const auto blinkAt = keepBlinking();
    wait_->sleepUntil(std::min(padsDue(Clock::now()), blinkAt));
  }
}

void WindowFrontend::takeScreenshot() {
  std::string error;
  const auto path = saveScreenshot(capture(), picturesFolder(), std::time(nullptr), error);
  std::string title = "Slivo - ";
  if (path) {
    title += "saved " + *path;
  } else {
    title += "no screenshot: " + error;
    std::fprintf(stderr, "slivo: the screenshot could not be written: %s\n", error.c_str());
  }
  SDL_SetWindowTitle(window_, title.c_str());
  titleBackAt_ = Clock::now() + std::chrono::seconds(2);
}

void WindowFrontend::restoreTitle() {
  if (!titleBackAt_ || Clock::now() < *titleBackAt_) return;
  titleBackAt_.reset();
  SDL_SetWindowTitle(window_, title().c_str());
}

Clock::time_point WindowFrontend::padsDue(Clock::time_point now) const {
  if (dynamic_cast<const NoGamepads*>(gamepads_.get()) != nullptr) return Clock::time_point::max();
  // Pads of another driver than SDL's are not known to be absent.
  const bool connected = SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() > 0;
  return now + (connected ? std::chrono::duration_cast<Clock::duration>(kPadReading)
                          : std::chrono::duration_cast<Clock::duration>(kPadArrival));
}

Capture WindowFrontend::capture() {
  redraw();
  Capture shot = presenter_->capture(border_);
  shot.blink = drawn_.blink;
  return shot;
}

}  // namespace

Capture captureWindow(console::Machine& machine) {
  return dynamic_cast<WindowFrontend&>(machine).capture();
}

std::unique_ptr<console::Machine> openWindow(const FrontendOptions& options) {
  if (!hasWindowSystem()) {
    throw console::ProgramEnd{
        console::kExitRefused,
        "slivo: no window system to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  }
  return std::make_unique<WindowFrontend>(options);
}

}  // namespace window
}  // namespace platform
