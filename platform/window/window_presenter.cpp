// The window's two ways of presenting, and the choice between them.
#include "platform/window/window_presenter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/error_report.h"

namespace platform::window {
namespace {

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

}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window, bool squarePixels, bool integerScale)
    : window_(window), squarePixels_(squarePixels), integerScale_(integerScale) {
  auto fail = [this](const std::string& what) {
    const std::string message = "slivo: cannot open a window: " + what + ": " + SDL_GetError();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    throw console::ProgramEnd{2, message};
  };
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
}

WindowPresenter::~WindowPresenter() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

void WindowPresenter::show(const std::vector<std::uint32_t>& text,
                           vga::RowMask rows,
                           int border,
                           bool full) {
  if (!renderer_) return showOnSurface(text, rows, border, full);
  if (!full && rows == 0) return;
  vga::forEachBand(rows, [&](int first, int last) {
    const SDL_Rect band{0, (first - 1) * vga::kCellHeight, vga::kTextWidth,
                        (last - first + 1) * vga::kCellHeight};
    SDL_UpdateTexture(texture_, &band, &text[static_cast<std::size_t>(band.y * vga::kTextWidth)],
                      vga::kTextWidth * 4);
  });
  drawPicture(border);
  SDL_RenderPresent(renderer_);
}

void WindowPresenter::showOnSurface(const std::vector<std::uint32_t>& pixels,
                                    vga::RowMask rows,
                                    int border,
                                    bool full) {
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
    const SDL_Rect margins[4] = {
        {0, 0, surface->w, text.y},
        {0, text.y + text.height, surface->w, surface->h - text.y - text.height},
        {0, text.y, text.x, text.height},
        {text.x + text.width, text.y, surface->w - text.x - text.width, text.height}};
    SDL_FillRects(surface, margins, 4, colour);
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
  vga::forEachBand(full ? vga::kAllRows : rows, [&](int first, int last) {
    const int top = firstOutputRow((first - 1) * vga::kCellHeight);
    const int bottom = firstOutputRow(last * vga::kCellHeight);
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t* from =
          pixels.data() +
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
  const SDL_Rect destination{text.x, text.y, text.width, text.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
}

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
  for (auto& pixel : shot.pixels)
    pixel &= 0xFFFFFF;
  return shot;
}

}  // namespace platform::window
