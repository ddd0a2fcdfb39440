// How the window's picture reaches the screen: through SDL's renderer, or straight onto the
// window's surface where the renderer's OpenGL would run on the processor.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/vga/changed_rows.h"
#include "platform/window/window_geometry.h"

namespace platform::window {

// What the window shows, read back: 0xRRGGBB pixels at the output size.
struct Capture {
  int width = 0;
  int height = 0;
  Rect text;
  vga::BlinkPhase blink;  // the phase it was drawn in
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class WindowPresenter {
 public:
  // Chooses the way for `window`: SDL's renderer, unless it is OpenGL on the processor (Mesa's
  // llvmpipe and the like, as in virtual machines and on Xvfb) and no renderer was asked for by
  // SDL_RENDER_DRIVER; then the window's surface, where only the changed rows are sent. Throws
  // console::ProgramEnd{2, ...} when neither can be had.
  WindowPresenter(SDL_Window* window, bool squarePixels, bool integerScale);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Shows `text` (the 720x400 text area, 0xFFRRGGBB): `rows` are the text rows changed since the
  // last call; `full` redraws the whole output, border included (exposed, resized, a new border).
  void show(const std::vector<std::uint32_t>& text, vga::RowMask rows, int border, bool full);

  // The output as it is now shown (`border` as last given to show); `blink` is left for the caller.
  Capture capture(int border);

 private:
  void drawPicture(int border);
  void showOnSurface(const std::vector<std::uint32_t>& pixels,
                     vga::RowMask rows,
                     int border,
                     bool full);

  SDL_Window* window_;
  bool squarePixels_;
  bool integerScale_;
  SDL_Renderer* renderer_ = nullptr;  // none: the window's surface is drawn on directly
  SDL_Texture* texture_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
};

}  // namespace platform::window
