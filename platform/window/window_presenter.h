// SPDX-License-Identifier: GPL-2.0-or-later
// How the window's picture reaches the screen: scaled by the sharp scaler onto the window's
// surface, or through SDL's renderer where one is asked for or the window has no surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vga/changed_rows.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_x11_image.h"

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
  // Chooses the way for `window` (created without SDL_WINDOW_OPENGL): its surface, where only
  // the changed rows are sent, unless SDL_RENDER_DRIVER asks for a renderer or the window system
  // gives no 32-bit surface; then SDL's renderer. The picture is scaled on the processor either
  // way, so no OpenGL is loaded for the surface. Throws console::ProgramEnd{kExitRefused, ...} when
  // neither can be had.
  WindowPresenter(SDL_Window* window, bool squarePixels, bool integerScale);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Shows `text` (the 720x400 text area, 0xFFRRGGBB): `rows` are the text rows changed since the
  // last call; `full` redraws the whole output, border included (exposed, resized, a new border).
  void show(const std::vector<std::uint32_t>& text, vga::RowMask rows, int border, bool full);

  // The note line drawn in the border below the text area (platform/window/note_band.h) from the
  // next full show on; empty: none.
  void setNote(std::string text) { note_ = std::move(text); }

  // The output as it is now shown (`border` as last given to show); `blink` is left for the caller.
  Capture capture(int border);

 private:
  void drawPicture(int border);
  // The note band for this output, drawn again only when what it shows changed; null when none.
  const std::vector<std::uint32_t>* noteBand(int border, const Rect& area);
  // The scaler for a text area of that size, made again when the size changed.
  vga::SharpScaler& scalerFor(const Rect& text);
  void showOnSurface(const std::vector<std::uint32_t>& pixels,
                     vga::RowMask rows,
                     int border,
                     bool full);

  SDL_Window* window_;
  bool squarePixels_;
  bool integerScale_;
  SDL_Renderer* renderer_ = nullptr;   // none: the window's surface is drawn on directly
  SDL_Texture* texture_ = nullptr;     // the scaled text area, at its size in the output
  std::vector<std::uint32_t> scaled_;  // what the texture holds
  vga::SharpScaler scaler_;
  std::string note_;
  struct Band {
    std::string text;
    int border = -1;
    Rect area;
    std::vector<std::uint32_t> pixels;
  } band_;
  SDL_Texture* noteTexture_ = nullptr;  // the band, for the renderer
  bool bandChanged_ = false;            // since it was last put in noteTexture_
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  std::unique_ptr<X11SurfaceSender> x11_;  // with the surface: how it reaches an X window
};

}  // namespace platform::window
