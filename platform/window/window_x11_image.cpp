// SPDX-License-Identifier: GPL-2.0-or-later
// The window's surface sent as X image requests.
#include "platform/window/window_x11_image.h"

#include <SDL_syswm.h>

#if defined(SLIVO_WINDOW_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::window {

X11SurfaceSender::X11SurfaceSender(SDL_Window* window) {
#if defined(SLIVO_WINDOW_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
  const Visual* visual = attributes.visual;
  // The surface's xRGB pixels go as they are only to a visual that holds them so.
  if (attributes.depth != 24 || visual == nullptr || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return;
  }
  gc_ = XCreateGC(display, info.info.x11.window, 0, nullptr);
  if (gc_ == nullptr) return;
  display_ = display;
  window_ = info.info.x11.window;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
#else
  (void)window;
#endif
}

X11SurfaceSender::~X11SurfaceSender() {
#if defined(SLIVO_WINDOW_X11)
  if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
#endif
}

bool X11SurfaceSender::send(SDL_Surface* surface, const SDL_Rect* rects, int count) {
#if defined(SLIVO_WINDOW_X11)
  if (display_ == nullptr || surface->format->BytesPerPixel != 4) return false;
  auto* display = static_cast<Display*>(display_);
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                   0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                   static_cast<unsigned>(surface->h), 32, surface->pitch);
  if (image == nullptr) return false;
  // The pixels are in this processor's order; the library converts for a server of the other.
  image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    XPutImage(display, window_, static_cast<GC>(gc_), image, r.x, r.y, r.x, r.y,
              static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  }
  image->data = nullptr;  // the surface's, not the image's to free
  XDestroyImage(image);
  XFlush(display);
  return true;
#else
  (void)surface;
  (void)rects;
  (void)count;
  return false;
#endif
}

}  // namespace platform::window
