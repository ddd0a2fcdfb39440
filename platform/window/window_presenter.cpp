// SPDX-License-Identifier: GPL-2.0-or-later
// The window's two ways of presenting, and the choice between them.
#include "platform/window/window_presenter.h"

#include <algorithm>
#include <string>

#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/window/note_band.h"

namespace platform::window {
namespace {

// The source rows of the text area that text rows first..last (1-based) are.
vga::RowRange sourceRows(int first, int last) {
  // The 1-based, inclusive text rows become a pixel range whose end is exclusive: rows 2..3 give
  // kCellHeight up to, but not including, 3 * kCellHeight.
  return {(first - 1) * vga::kCellHeight, last * vga::kCellHeight};
}

}  // namespace

// Settles the path for the object's whole life. A null renderer_ afterwards means the surface
// path, and show and capture branch on exactly that; x11_ is made only on that path.
WindowPresenter::WindowPresenter(SDL_Window* window, bool squarePixels, bool integerScale)
    : window_(window), squarePixels_(squarePixels), integerScale_(integerScale) {
  // The surface as it is: without this SDL would put a renderer (OpenGL) behind it, and behind
  // the software renderer too, which draws on the surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A render driver named through SDL's hint, which SDL also reads from the environment, skips the
  // surface path. An empty value counts as none named.
  const char* chosenDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosenDriver == nullptr || *chosenDriver == '\0') {
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // Both formats are 32 bits a pixel with red, green and blue in the low three bytes, so
    // showOnSurface can write palette colours and scaled pixels straight into the surface. Any
    // other format goes to the renderer, which converts.
    if (surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                               surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
      x11_ = std::make_unique<X11SurfaceSender>(window_);
      return;
    }
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    throw console::ProgramEnd{
        console::kExitRefused,
        std::string("slivo: cannot open a window: no renderer: ") + SDL_GetError()};
  }
}

// Textures go before the renderer: destroying a renderer frees its textures too, so the reverse
// order would free them twice. The window is not destroyed here.
WindowPresenter::~WindowPresenter() {
  if (noteTexture_) SDL_DestroyTexture(noteTexture_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

// Keeps one scaler for as long as the text area's size stays the same. The reference is to the
// member, so a later call with another size changes what it refers to.
vga::SharpScaler& WindowPresenter::scalerFor(const Rect& text) {
  if (scaler_.targetWidth() != text.width || scaler_.targetHeight() != text.height) {
    scaler_ = vga::SharpScaler(vga::kTextWidth, vga::kTextHeight, text.width, text.height);
  }
  return scaler_;
}

// `rows` marks the text rows to rescale and `full` overrides it with all of them. With no rows and
// no `full`, nothing is presented, so a changed border alone needs `full`.
void WindowPresenter::show(const std::vector<std::uint32_t>& text,
                           vga::RowMask rows,
                           int border,
                           bool full) {
  if (!renderer_) return showOnSurface(text, rows, border, full);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Rect area = textArea(width, height, squarePixels_, integerScale_);
  int textureWidth = 0;
  int textureHeight = 0;
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &textureWidth, &textureHeight);
  // The texture has exactly the text area's size, so scaling happens in the scaler and not in SDL.
  // A new texture has no defined content, hence the forced full pass.
  if (!texture_ || textureWidth != area.width || textureHeight != area.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 area.width, area.height);
    if (!texture_) {
      throw console::ProgramEnd{
          console::kExitRefused,
          std::string("slivo: cannot show the window: no texture: ") + SDL_GetError()};
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // opaque: a plain copy, no blending
    scaled_.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), 0);
    full = true;
  }
  // Tested only after the size check, so that a resized output is redrawn even when no text row
  // changed.
  if (!full && rows == 0) return;
  vga::SharpScaler& scaler = scalerFor(area);
  if (full) scaler.forget();
  vga::forEachBand(full ? vga::kAllRows : rows, [&](int first, int last) {
    const vga::Region written = scaler.scale(text.data(), vga::kTextWidth, sourceRows(first, last),
                                             scaled_.data(), area.width);
    if (written.empty()) return;
    const SDL_Rect band{written.x, written.y, written.width, written.height};
    // Index of the region's first pixel in scaled_: for an area 720 wide and a region at (9, 16),
    // 16 * 720 + 9 = 11529. The pitch passed below is the area's width, not the region's, as rows
    // in scaled_ lie that far apart.
    const std::size_t at =
        static_cast<std::size_t>(written.y) * static_cast<std::size_t>(area.width) +
        static_cast<std::size_t>(written.x);
    SDL_UpdateTexture(texture_, &band, &scaled_[at], area.width * 4);
  });
  // The whole picture is composed again even for one changed band, because SDL leaves the back
  // buffer undefined after a present.
  drawPicture(border);
  SDL_RenderPresent(renderer_);
}

// Unlike the renderer's back buffer, the surface keeps its pixels between calls, so the margins
// and the note are painted only on a full pass and other passes touch just the changed bands.
void WindowPresenter::showOnSurface(const std::vector<std::uint32_t>& pixels,
                                    vga::RowMask rows,
                                    int border,
                                    bool full) {
  // Fetched on every call, since SDL invalidates the window's surface when the window is resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) full = true;
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  if (!full && rows == 0) return;
  const Rect text = textArea(surface->w, surface->h, squarePixels_, integerScale_);
  if (full) {
    const std::uint32_t rgb = vga::kPalette[static_cast<std::size_t>(border & 15)];
    const Uint32 colour = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                     static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    // Top and bottom strips span the full width, the side strips only the text's height, so none
    // overlap. A 756x432 surface with the text at (18, 16), 720x400, gives strips 16 high and 18
    // wide.
    const SDL_Rect margins[4] = {
        {0, 0, surface->w, text.y},
        {0, text.y + text.height, surface->w, surface->h - text.y - text.height},
        {0, text.y, text.x, text.height},
        {text.x + text.width, text.y, surface->w - text.x - text.width, text.height}};
    SDL_FillRects(surface, margins, 4, colour);
    const Rect area = noteBandArea(surface->w, surface->h, text);
    if (const std::vector<std::uint32_t>* band = noteBand(border, area)) {
      // Both surface formats hold 0xRRGGBB in the low three bytes.
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      for (int y = 0; y < area.height; ++y) {
        // The pitch counts bytes, so the row is found in bytes and area.x is added only after the
        // cast to pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                                     (area.y + y) * surface->pitch) +
                    area.x;
        std::copy_n(band->begin() + static_cast<std::ptrdiff_t>(y) * area.width, area.width, row);
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
  }

  vga::SharpScaler& scaler = scalerFor(text);
  if (full) scaler.forget();
  const int pitch = surface->pitch / 4;
  std::vector<SDL_Rect> updated;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // The scaler writes relative to the text area, so it gets the area's corner as its origin;
  // text.x and text.y are added back below for window coordinates.
  auto* origin = static_cast<std::uint32_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(text.y) * pitch + text.x;
  vga::forEachBand(full ? vga::kAllRows : rows, [&](int first, int last) {
    const vga::Region written =
        scaler.scale(pixels.data(), vga::kTextWidth, sourceRows(first, last), origin, pitch);
    if (!written.empty()) {
      updated.push_back(
          SDL_Rect{text.x + written.x, text.y + written.y, written.width, written.height});
    }
  });
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (full) {
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    // SDL's own update is the fallback whenever send returns false. A full pass sends the whole
    // surface because the margins changed too.
    if (!x11_->send(surface, &whole, 1)) SDL_UpdateWindowSurface(window_);
  } else if (!updated.empty() &&
             !x11_->send(surface, updated.data(), static_cast<int>(updated.size()))) {
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
}

// Composes border, note and text without presenting, so that capture can read the result first.
// texture_ must already have been made by show.
void WindowPresenter::drawPicture(int border) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Rect text = textArea(width, height, squarePixels_, integerScale_);
  const std::uint32_t rgb = vga::kPalette[static_cast<std::size_t>(border & 15)];
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), 255);
  // The border around the text area, without painting under the text as well.
  const SDL_Rect margins[4] = {
      {0, 0, width, text.y},
      {0, text.y + text.height, width, height - text.y - text.height},
      {0, text.y, text.x, text.height},
      {text.x + text.width, text.y, width - text.x - text.width, text.height}};
  SDL_RenderFillRects(renderer_, margins, 4);
  const Rect area = noteBandArea(width, height, text);
  if (const std::vector<std::uint32_t>* band = noteBand(border, area)) {
    int bandWidth = 0;
    int bandHeight = 0;
    if (noteTexture_) SDL_QueryTexture(noteTexture_, nullptr, nullptr, &bandWidth, &bandHeight);
    if (!noteTexture_ || bandWidth != area.width || bandHeight != area.height) {
      // A new texture is blank even when the cached band is unchanged, so it needs an upload as
      // well.
      bandChanged_ = true;
      if (noteTexture_) SDL_DestroyTexture(noteTexture_);
      noteTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, area.width, area.height);
      if (noteTexture_) SDL_SetTextureBlendMode(noteTexture_, SDL_BLENDMODE_NONE);
    }
    // A texture that cannot be had leaves the plain border: the note is in the title too.
    if (noteTexture_) {
      if (bandChanged_) SDL_UpdateTexture(noteTexture_, nullptr, band->data(), area.width * 4);
      bandChanged_ = false;
      const SDL_Rect place{area.x, area.y, area.width, area.height};
      SDL_RenderCopy(renderer_, noteTexture_, nullptr, &place);
    }
  }
  const SDL_Rect destination{text.x, text.y, text.width, text.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
}

// Returns null without a note or without room for one. Otherwise the pointer is into band_,
// rebuilt only when note, border or area differ; bandChanged_ then tells drawPicture to upload it.
const std::vector<std::uint32_t>* WindowPresenter::noteBand(int border, const Rect& area) {
  if (note_.empty() || area.width <= 0 || area.height <= 0) return nullptr;
  if (band_.text != note_ || band_.border != border || !(band_.area == area)) {
    band_.pixels = scaledNoteBand(note_, border, area);
    band_.text = note_;
    band_.border = border;
    band_.area = area;
    bandChanged_ = true;
  }
  return &band_.pixels;
}

// On the surface path this reads what show last left there and `border` plays no part; on the
// renderer path the picture is drawn anew with it.
Capture WindowPresenter::capture(int border) {
  Capture shot;
  if (!renderer_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    shot.width = surface->w;
    shot.height = surface->h;
    shot.text = textArea(shot.width, shot.height, squarePixels_, integerScale_);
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
  shot.text = textArea(shot.width, shot.height, squarePixels_, integerScale_);
  // Read the picture as drawn, before it is presented again.
  drawPicture(border);
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(),
                       shot.width * 4);
  SDL_RenderPresent(renderer_);
  // Drops the alpha byte, as the surface path does, so both give 0xRRGGBB: 0xFFAA5500 becomes
  // 0xAA5500.
  for (auto& pixel : shot.pixels)
    pixel &= 0xFFFFFF;
  return shot;
}

}  // namespace platform::window
