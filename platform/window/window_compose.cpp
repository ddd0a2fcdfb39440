// SPDX-License-Identifier: GPL-2.0-or-later
// The window's compose table read after the first picture.
#include "platform/window/window_compose.h"

#include <SDL_syswm.h>

#include <sys/stat.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(SLIVO_WINDOW_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::window {
namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The input method XMODIFIERS names ("@im=NAME"), empty for none named.
std::string_view namedInputMethod() {
  const char* modifiers = variable("XMODIFIERS");
  if (modifiers == nullptr) return {};
  std::string_view text(modifiers);
  const std::size_t at = text.find("@im=");
  if (at == std::string_view::npos) return {};
  text.remove_prefix(at + 4);
  return text.substr(0, text.find('@'));
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Where IBus leaves the address SDL would reach it at: SDL tries IBus over D-Bus when nothing
// else is named, and an IBus that answers composes in place of the X library.
bool ibusMayAnswer() {
  if (variable("IBUS_ADDRESS") != nullptr) return true;
  std::string config;
  if (const char* home = variable("XDG_CONFIG_HOME")) {
    config = home;
  } else if (const char* user = variable("HOME")) {
    config = std::string(user) + "/.config";
  } else {
    return true;  // unknown: as SDL might find it
  }
  return isDirectory(config + "/ibus/bus");
}

}  // namespace

bool composesLater(bool x11) {
#if defined(SLIVO_WINDOW_X11)
  if (!x11 || variable("SDL_IM_MODULE") != nullptr) return false;
  const std::string_view named = namedInputMethod();
  if (!named.empty() && named != "none" && named != "local") return false;
  return !ibusMayAnswer();
#else
  (void)x11;
  return false;
#endif
}

// SDL passes XMODIFIERS on to the X library, which finds no input method server of this name.
SdlWithoutInputMethod::SdlWithoutInputMethod(bool apply)
    : modifiers_(
          "XMODIFIERS",
          apply ? std::optional<std::string>("@im=slivo-opens-its-own-later") : std::nullopt) {}

LateInputMethod::~LateInputMethod() {
  // Not a word to the X server here: close() says whether it is still there.
  if (ic_ != nullptr) {
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  }
}

void LateInputMethod::open(SDL_Window* window) {
#if defined(SLIVO_WINDOW_X11)
  if (ic_ != nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  // Without the server's detectable key repeat SDL ignores XMODIFIERS and has opened an input
  // method of its own, which composes; a second one would only get in its way.
  Bool detectableRepeat = False;
  XkbSetDetectableAutoRepeat(display, True, &detectableRepeat);
  if (!detectableRepeat) return;
  // As SDL would have opened its own: in the user's locale (which picks the compose table), the
  // locale and the X modifiers as they were afterwards. The library's own input method, the one
  // composesLater found SDL's would be.
  const char* locale = std::setlocale(LC_ALL, nullptr);
  const std::string localeBefore = locale != nullptr ? locale : "C";
  const char* modifiers = XSetLocaleModifiers(nullptr);
  const std::string modifiersBefore = modifiers != nullptr ? modifiers : "";
  std::setlocale(LC_ALL, "");
  XSetLocaleModifiers("@im=none");
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  std::setlocale(LC_ALL, localeBefore.c_str());
  XSetLocaleModifiers(modifiersBefore.c_str());
  if (im == nullptr) return;
  XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                     xwindow, XNFocusWindow, xwindow, nullptr);
  if (ic == nullptr) {
    XCloseIM(im);
    return;
  }
  // The only one on the window: it takes every key while the window has the keyboard.
  XSetICFocus(ic);
  im_ = im;
  ic_ = ic;
  // SDL hands each X event that the input method does not take to the filter, just before it
  // turns it into its own events: the press is looked up while the input method's state is that
  // of this press (a composed letter is the input method's key press of key code 0, put back).
  SDL_SetEventFilter(&LateInputMethod::filter, this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

void LateInputMethod::close(bool connectionLost) {
#if defined(SLIVO_WINDOW_X11)
  if (ic_ == nullptr) return;
  SDL_SetEventFilter(nullptr, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  if (!connectionLost) {
    XDestroyIC(static_cast<XIC>(ic_));
    XCloseIM(static_cast<XIM>(im_));
  }
  ic_ = nullptr;
  im_ = nullptr;
#else
  (void)connectionLost;
#endif
}

int LateInputMethod::filter(void* self, SDL_Event* event) {
  return static_cast<LateInputMethod*>(self)->take(*event);
}

int LateInputMethod::take(SDL_Event& event) {
#if defined(SLIVO_WINDOW_X11)
  switch (event.type) {
    case SDL_SYSWMEVENT: {
      const XEvent& x = event.syswm.msg->msg.x11.event;
      // SDL follows a key press with its KEYDOWN and then its text, in the same breath.
      replacing_ = x.type == KeyPress;
      if (replacing_) {
        XKeyEvent key = x.xkey;
        char text[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        KeySym symbol = NoSymbol;
        Status status = 0;
        const int length = Xutf8LookupString(static_cast<XIC>(ic_), &key, text,
                                             static_cast<int>(sizeof text) - 1, &symbol, &status);
        if ((status == XLookupChars || status == XLookupBoth) && length > 0) {
          text[length] = '\0';
          SDL_Event typed{};
          typed.type = SDL_TEXTINPUT;
          SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
          pushing_ = true;
          SDL_PushEvent(&typed);
          pushing_ = false;
        }
      }
      return 0;  // wanted for this only
    }
    case SDL_KEYDOWN:
      return 1;
    case SDL_TEXTINPUT:
      if (pushing_) return 1;
      if (replacing_) {
        replacing_ = false;
        return 0;
      }
      return 1;
    default:
      replacing_ = false;
      return 1;
  }
#else
  (void)event;
  return 1;
#endif
}

}  // namespace platform::window
