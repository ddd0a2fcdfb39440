// The window frontend: an SDL2 window that shows the text page, turns keys into what pollKey
// returns and keeps the frame pace; sound and gamepads come from platform/devices.h.
#include "platform/window/window_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/error_report.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/time_of_day.h"
#include "platform/vga/text_renderer.h"

namespace platform {
namespace window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictureWidth = vga::kTextWidth + 2 * kBorderX;
constexpr int kPictureHeight = vga::kTextHeight + 2 * kBorderY;

// While waiting, the window is looked at this often (expose, resize, close, a key in waitInput).
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// A frame later than this is not caught up with: the pace starts afresh from now.
constexpr auto kResyncAfter = std::chrono::milliseconds(250);

// The one termination signal that arrived, for the next Machine call to act on.
volatile std::sig_atomic_t gSignal = 0;
extern "C" void onTerminationSignal(int signal) {
  gSignal = signal;
}
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool hasWindowSystem() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
#if defined(__unix__) && !defined(__APPLE__)
  // An explicit SDL video driver (offscreen, kmsdrm, ...) needs neither.
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
#else
  (void)set;
  return true;
#endif
}

// Whether an OpenGL renderer runs on the processor: Mesa's llvmpipe, softpipe and swrast, or
// OpenSWR, as in virtual machines, on Xvfb and on machines without a graphics driver.
bool rasterizesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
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

std::string scanKey(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// The key a key press gives when it has no character of its own (those arrive as text input), or
// nothing. Ctrl with a letter gives that letter's control code, as on the PC; Ctrl-C is the Break.
std::string keyWithoutText(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool numLock = (key.mod & KMOD_NUM) != 0;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_TAB:
      return "\t";
    case SDLK_UP:
      return scanKey(72);
    case SDLK_DOWN:
      return scanKey(80);
    case SDLK_LEFT:
      return scanKey(75);
    case SDLK_RIGHT:
      return scanKey(77);
    case SDLK_HOME:
      return scanKey(71);
    case SDLK_END:
      return scanKey(ctrl ? 117 : 79);
    case SDLK_PAGEUP:
      return scanKey(73);
    case SDLK_PAGEDOWN:
      return scanKey(81);
    case SDLK_INSERT:
      return scanKey(82);
    case SDLK_DELETE:
      return scanKey(83);
    case SDLK_F11:
      return scanKey(133);
    case SDLK_F12:
      return scanKey(134);
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) return scanKey(59 + (key.sym - SDLK_F1));
  if (!numLock) {
    // Without Num Lock the keypad is the PC's cursor pad; with it, its digits arrive as text.
    switch (key.sym) {
      case SDLK_KP_8:
        return scanKey(72);
      case SDLK_KP_2:
        return scanKey(80);
      case SDLK_KP_4:
        return scanKey(75);
      case SDLK_KP_6:
        return scanKey(77);
      case SDLK_KP_7:
        return scanKey(71);
      case SDLK_KP_1:
        return scanKey(ctrl ? 117 : 79);
      case SDLK_KP_9:
        return scanKey(73);
      case SDLK_KP_3:
        return scanKey(81);
      case SDLK_KP_0:
        return scanKey(82);
      case SDLK_KP_PERIOD:
        return scanKey(83);
      default:
        break;
    }
  }
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    return std::string(1, static_cast<char>(key.sym - SDLK_a + 1));
  }
  return {};
}

// Decodes UTF-8 text input into code page 437 keys; characters without a code are dropped.
void typeText(const char* text, console::InputSink& sink) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes) {
    char32_t point = *bytes;
    if (point >= 0x80 && point < 0xC0) {  // a stray continuation byte
      ++bytes;
      continue;
    }
    int extra = point >= 0xF0 ? 3 : point >= 0xE0 ? 2 : point >= 0xC0 ? 1 : 0;
    if (extra) point &= 0x3F >> extra;
    ++bytes;
    for (; extra > 0 && (*bytes & 0xC0) == 0x80; --extra, ++bytes)
      point = (point << 6) | (*bytes & 0x3F);
    if (extra > 0) continue;  // a broken sequence
    // Control characters come with their key press instead.
    if (point < 0x20 || point == 0x7F) continue;
    if (auto code = unicodeToCp437(point)) sink.keyTyped(std::string(1, static_cast<char>(*code)));
  }
}

// Text rows as bits, row 1 the lowest.
using RowMask = std::uint32_t;
constexpr RowMask kAllRows = (RowMask{1} << console::kRows) - 1;

// Calls draw(first, last) for each run of consecutive rows in the mask (1-based, inclusive).
template <typename Draw>
void forEachBand(RowMask rows, Draw draw) {
  for (int row = 1; row <= console::kRows;) {
    if (!(rows & (RowMask{1} << (row - 1)))) {
      ++row;
      continue;
    }
    int last = row;
    while (last < console::kRows && (rows & (RowMask{1} << last)))
      ++last;
    draw(row, last);
    row = last + 1;
  }
}

class WindowFrontend final : public console::Machine {
 public:
  explicit WindowFrontend(const FrontendOptions& options);
  ~WindowFrontend() override;

  void connectTones(console::ToneSource& tones) override { tones_->connect(tones); }
  console::TimeOfDay startTime() override { return localTimeOfDay(); }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override { tones_->tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { tones_->waitForTones(tones); }
  void silence() override { tones_->silence(); }

  Capture capture();

 private:
  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }
  // Shows the picture as it should look now, drawing again the text rows that the page, the
  // cursor or the blink phase changed. `full`: the whole window, not only what changed (exposed,
  // resized).
  void redraw(bool full = false);
  // The text rows whose pixels differ between text_ and the page as it should look now.
  RowMask changedRows(vga::BlinkPhase blink) const;
  // With the renderer: the border colour around the texture scaled into the text area; not yet
  // presented.
  void drawPicture();
  // Without: the changed pixel rows scaled straight into the window's surface and only those
  // handed to the window system.
  void showOnSurface(bool full);
  // Redraws when the blink phase has moved on; returns when it next may.
  Clock::time_point keepBlinking();
  // Window events that need no sink (expose, resize, focus, minimise); keys stay queued.
  void takeWindowEvents();
  // Every event of the window, keys included, into the sink; then the gamepads.
  void takeAllEvents(console::InputSink& sink);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void toggleFullscreen();
  bool minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

  FrontendOptions options_;
  std::unique_ptr<ToneOutput> tones_;
  std::unique_ptr<GamepadInput> gamepads_;
  std::string deviceWarning_;
  struct sigaction oldActions_[std::size(kEndSignals)] = {};

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none: the window's surface is drawn on directly
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> text_;  // the text area's 720x400 pixels
  int shownBorder_ = -1;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;

  console::TextPage page_;  // as presented
  console::CursorState cursor_;
  int border_ = 0;
  // What text_ shows, and the text rows drawn into it since the window last got them.
  console::TextPage drawnPage_;
  console::CursorState drawnCursor_;
  vga::BlinkPhase drawnBlink_;
  bool drawnValid_ = false;
  RowMask unshownRows_ = 0;

  Clock::time_point start_ = Clock::now();
  Clock::duration frame_;
  Clock::time_point deadline_{};
  bool paced_ = false;
  bool focusLost_ = false;
  bool closeAsked_ = false;
};

WindowFrontend::WindowFrontend(const FrontendOptions& options)
    : options_(options),
      frame_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(options.pace.frameSeconds()))) {
  // Termination signals end the program through its normal end, with status 128 + N, rather
  // than as the window's close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw console::ProgramEnd{2, std::string("slivo: cannot open a window: ") + SDL_GetError()};
  }
  gSignal = 0;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kEndSignals[i], &action, &oldActions_[i]);
  }
  auto fail = [this](const std::string& what) {
    const std::string message = "slivo: cannot open a window: " + what + ": " + SDL_GetError();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
      sigaction(kEndSignals[i], &oldActions_[i], nullptr);
    }
    throw console::ProgramEnd{2, message};
  };

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Rect size =
      initialWindowSize(usable.w, usable.h, options.squarePixels, options.integerScale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Slivo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (!window_) fail("no window");
  SDL_SetWindowMinimumSize(window_, kPictureWidth / 4, kPictureHeight / 4);
  text_.assign(static_cast<std::size_t>(vga::kTextWidth * vga::kTextHeight), 0);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  const char* chosenDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (renderer_ && (chosenDriver == nullptr || *chosenDriver == '\0') &&
      rasterizesInSoftware(renderer_)) {
    // OpenGL on the processor costs several times the drawing itself: then the window's own
    // surface is drawn on, and only the rows that changed are sent to the window system.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const bool surfaceFits =
        surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                               surface->format->format == SDL_PIXELFORMAT_ARGB8888);
    if (!surfaceFits) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!surfaceFits && !renderer_) fail("no renderer");
  }
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 vga::kTextWidth, vga::kTextHeight);
    if (!texture_) fail("no texture");
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // opaque: a plain copy, no blending
  }
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();

  std::string soundWarning;
  std::string padWarning;
  tones_ = openToneOutput(options.devices, soundWarning);
  gamepads_ = openGamepads(padWarning);
  deviceWarning_ = !soundWarning.empty() ? soundWarning : padWarning;
  redraw();
}

WindowFrontend::~WindowFrontend() {
  if (tones_) tones_->silence();
  tones_.reset();
  gamepads_.reset();
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &oldActions_[i], nullptr);
  SDL_StopTextInput();
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!deviceWarning_.empty()) std::cerr << deviceWarning_ << "\n";
}

void WindowFrontend::present(const console::TextPage& page,
                             const console::CursorState& cursor,
                             int border) {
  page_ = page;
  cursor_ = cursor;
  border_ = border;
  redraw();
}

RowMask WindowFrontend::changedRows(vga::BlinkPhase blink) const {
  if (!drawnValid_) return kAllRows;
  RowMask rows = 0;
  auto mark = [&rows](int row) {
    if (row >= 1 && row <= console::kRows) rows |= RowMask{1} << (row - 1);
  };
  for (int row = 1; row <= console::kRows; ++row) {
    const console::Cell* now = &page_.at(row, 1);
    if (!std::equal(now, now + console::kColumns, &drawnPage_.at(row, 1))) mark(row);
  }
  const bool cursorNow = cursor_.visible && blink.cursor;
  const bool cursorThen = drawnCursor_.visible && drawnBlink_.cursor;
  const bool moved = cursor_.row != drawnCursor_.row || cursor_.column != drawnCursor_.column;
  if (cursorThen && (!cursorNow || moved)) mark(drawnCursor_.row);
  if (cursorNow && (!cursorThen || moved)) mark(cursor_.row);
  if (blink.characters != drawnBlink_.characters) {
    for (int row = 1; row <= console::kRows; ++row) {
      const console::Cell* cells = &page_.at(row, 1);
      if (std::any_of(cells, cells + console::kColumns,
                      [](const console::Cell& cell) { return (cell.attr & 0x80) != 0; })) {
        mark(row);
      }
    }
  }
  return rows;
}

void WindowFrontend::redraw(bool full) {
  const vga::BlinkPhase blink = vga::blinkPhaseAt(elapsedMs());
  const RowMask rows = changedRows(blink);
  vga::Target target;
  target.pixels = text_.data();
  forEachBand(rows, [&](int first, int last) {
    vga::renderRows(page_, cursor_, 0, blink, target, first, last);
  });
  drawnPage_ = page_;
  drawnCursor_ = cursor_;
  drawnBlink_ = blink;
  drawnValid_ = true;
  unshownRows_ |= rows;
  if (border_ != shownBorder_) full = true;
  shownBorder_ = border_;

  if (!renderer_) {
    showOnSurface(full);
  } else if (full || unshownRows_ != 0) {
    forEachBand(unshownRows_, [&](int first, int last) {
      const SDL_Rect band{0, (first - 1) * vga::kCellHeight, vga::kTextWidth,
                          (last - first + 1) * vga::kCellHeight};
      SDL_UpdateTexture(texture_, &band, &text_[static_cast<std::size_t>(band.y * vga::kTextWidth)],
                        vga::kTextWidth * 4);
    });
    drawPicture();
    SDL_RenderPresent(renderer_);
  }
  unshownRows_ = 0;
}

void WindowFrontend::showOnSurface(bool full) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) full = true;
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  if (!full && unshownRows_ == 0) return;
  const Rect text = textArea(surface->w, surface->h, options_.squarePixels, options_.integerScale);
  if (full) {
    const std::uint32_t rgb = vga::kPalette[static_cast<std::size_t>(border_ & 15)];
    const Uint32 colour = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                     static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    const SDL_Rect border[4] = {
        {0, 0, surface->w, text.y},
        {0, text.y + text.height, surface->w, surface->h - text.y - text.height},
        {0, text.y, text.x, text.height},
        {text.x + text.width, text.y, surface->w - text.x - text.width, text.height}};
    SDL_FillRects(surface, border, 4, colour);
  }

  // Nearest-pixel scaling: output column x shows text column x * 720 / width; output row y shows
  // text row y * 400 / height, so text rows a..b-1 cover output rows ceil(a * height / 400)
  // onwards.
  std::vector<int> xs(static_cast<std::size_t>(text.width));
  for (int x = 0; x < text.width; ++x) {
    xs[static_cast<std::size_t>(x)] = x * vga::kTextWidth / text.width;
  }
  auto firstOutputRow = [&](int textRow) {
    return (textRow * text.height + vga::kTextHeight - 1) / vga::kTextHeight;
  };

  std::vector<SDL_Rect> updated;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  forEachBand(full ? kAllRows : unshownRows_, [&](int first, int last) {
    const int top = firstOutputRow((first - 1) * vga::kCellHeight);
    const int bottom = firstOutputRow(last * vga::kCellHeight);
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t* from =
          text_.data() +
          static_cast<std::ptrdiff_t>(y * vga::kTextHeight / text.height) * vga::kTextWidth;
      auto* to = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                                  static_cast<std::ptrdiff_t>(text.y + y) *
                                                      surface->pitch) +
                 text.x;
      if (text.width == vga::kTextWidth) {
        std::copy(from, from + vga::kTextWidth, to);
      } else {
        for (int x = 0; x < text.width; ++x)
          to[x] = from[xs[static_cast<std::size_t>(x)]];
      }
    }
    if (bottom > top) updated.push_back(SDL_Rect{text.x, text.y + top, text.width, bottom - top});
  });
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else if (!updated.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
}

void WindowFrontend::drawPicture() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Rect text = textArea(width, height, options_.squarePixels, options_.integerScale);
  const std::uint32_t rgb = vga::kPalette[static_cast<std::size_t>(border_ & 15)];
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), 255);
  // The border around the text area, without painting under the text as well.
  const SDL_Rect border[4] = {
      {0, 0, width, text.y},
      {0, text.y + text.height, width, height - text.y - text.height},
      {0, text.y, text.x, text.height},
      {text.x + text.width, text.y, width - text.x - text.width, text.height}};
  SDL_RenderFillRects(renderer_, border, 4);
  const SDL_Rect destination{text.x, text.y, text.width, text.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
}

Clock::time_point WindowFrontend::keepBlinking() {
  const std::int64_t now = elapsedMs();
  if (!vga::dependsOnBlink(page_, cursor_)) return Clock::time_point::max();
  if (vga::blinkPhaseAt(now) != drawnBlink_) redraw();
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
  SDL_PumpEvents();
  SDL_Event events[16];
  int count;
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0) {
    for (int i = 0; i < count; ++i)
      handleWindowEvent(events[i].window);
  }
  // A closed window ends a pause, so that the next pollInput can end the program.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) closeAsked_ = true;
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET,
                                 SDL_RENDER_DEVICE_RESET)) > 0) {
    drawnValid_ = false;
    redraw(true);
  }
}

void WindowFrontend::takeAllEvents(console::InputSink& sink) {
  if (gSignal != 0) sink.endRequested(console::EndKind::kQuit, 128 + gSignal, "");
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
  // The gamepads of platform/devices.h read their state rather than events, so nothing else in
  // the queue is wanted, and it must not pile up there.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  if (focusLost_) {
    focusLost_ = false;
    gamepads_->releaseAll(sink);
  }
  if (closeAsked_) sink.endRequested(console::EndKind::kQuit, 0, "");
  gamepads_->poll(sink);
}

void WindowFrontend::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  redraw(true);
}

void WindowFrontend::waitFrame() {
  auto now = Clock::now();
  if (!paced_ || now - deadline_ > kResyncAfter) {
    deadline_ = now;
    paced_ = true;
  }
  deadline_ += frame_;
  bool paused = false;
  for (;;) {
    takeWindowEvents();
    if (closeAsked_ || gSignal != 0) return;
    now = Clock::now();
    // A minimised window holds the game: no frames pass, so its clock stands still.
    if (minimized()) {
      paused = true;
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    if (paused) {
      deadline_ = now + frame_;
      paused = false;
    }
    if (now >= deadline_) return;
    const auto blinkAt = keepBlinking();
    std::this_thread::sleep_until(std::min({deadline_, now + kPollInterval, blinkAt}));
  }
}

void WindowFrontend::pollInput(console::InputSink& sink, std::int64_t /*frame*/) {
  takeAllEvents(sink);
}

void WindowFrontend::waitInput(console::InputSink& sink, std::int64_t /*frame*/) {
  CountingSink counting(sink);
  for (;;) {
    takeAllEvents(counting);
    if (counting.delivered() > 0) return;
    const auto now = Clock::now();
    const auto blinkAt = keepBlinking();
    std::this_thread::sleep_until(std::min(now + kPollInterval, blinkAt));
  }
}

Capture WindowFrontend::capture() {
  redraw();
  Capture shot;
  shot.blink = drawnBlink_;
  if (!renderer_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    shot.width = surface->w;
    shot.height = surface->h;
    shot.text = textArea(shot.width, shot.height, options_.squarePixels, options_.integerScale);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < surface->w; ++x)
        shot.pixels.push_back(row[x] & 0xFFFFFF);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return shot;
  }
  SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
  shot.text = textArea(shot.width, shot.height, options_.squarePixels, options_.integerScale);
  // Read the picture as drawn, before it is presented again.
  drawPicture();
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(),
                       shot.width * 4);
  SDL_RenderPresent(renderer_);
  for (auto& pixel : shot.pixels)
    pixel &= 0xFFFFFF;
  return shot;
}

}  // namespace

double pixelHeight(bool squarePixels) {
  return squarePixels ? 1.0 : (vga::kTextWidth * 3.0 / 4.0) / vga::kTextHeight;
}

Rect textArea(int outputWidth, int outputHeight, bool squarePixels, bool integerScale) {
  const double tall = pixelHeight(squarePixels);
  if (integerScale) {
    auto heightScale = [&](int widthScale) {
      return std::max(1, static_cast<int>(std::lround(widthScale * tall)));
    };
    int scale = 0;
    while (kPictureWidth * (scale + 1) <= outputWidth &&
           kPictureHeight * heightScale(scale + 1) <= outputHeight) {
      ++scale;
    }
    if (scale > 0) {
      const int width = vga::kTextWidth * scale;
      const int height = vga::kTextHeight * heightScale(scale);
      return Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
    }
  }
  const double fit = std::min(outputWidth / static_cast<double>(kPictureWidth),
                              outputHeight / (kPictureHeight * tall));
  const int width = std::max(1, static_cast<int>(std::lround(vga::kTextWidth * fit)));
  const int height = std::max(1, static_cast<int>(std::lround(vga::kTextHeight * tall * fit)));
  return Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

Rect initialWindowSize(int usableWidth, int usableHeight, bool squarePixels, bool integerScale) {
  const double tall = pixelHeight(squarePixels);
  const double roomWidth = usableWidth * 0.9;
  const double roomHeight = usableHeight * 0.9;
  if (integerScale) {
    const Rect text =
        textArea(static_cast<int>(roomWidth), static_cast<int>(roomHeight), squarePixels, true);
    const int scaleX = text.width / vga::kTextWidth;
    const int scaleY = text.height / vga::kTextHeight;
    if (scaleX * vga::kTextWidth == text.width && scaleY * vga::kTextHeight == text.height) {
      return Rect{0, 0, kPictureWidth * scaleX, kPictureHeight * scaleY};
    }
  }
  double fit = std::min(roomWidth / kPictureWidth, roomHeight / (kPictureHeight * tall));
  if (fit >= 1) fit = std::floor(fit);
  return Rect{0, 0, static_cast<int>(std::lround(kPictureWidth * fit)),
              static_cast<int>(std::lround(kPictureHeight * tall * fit))};
}

Capture captureWindow(console::Machine& machine) {
  return dynamic_cast<WindowFrontend&>(machine).capture();
}

}  // namespace window

std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options) {
  if (!window::hasWindowSystem()) {
    throw console::ProgramEnd{
        2,
        "slivo: no window system to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  }
  return std::make_unique<window::WindowFrontend>(options);
}

}  // namespace platform
