// SPDX-License-Identifier: GPL-2.0-or-later
// The table of frontends. A row's factory is there only when the build has the frontend
// (SLIVO_HAVE_FRONTEND_NAME, defined by slivo_link_frontends for each one it links).
#include "app/frontends.h"

#include "platform/headless/headless_factory.h"
#include "platform/terminal/terminal_factory.h"
#include "platform/window/window_factory.h"

namespace app {
namespace {

// In the order --version lists them.
const Frontend kFrontends[] = {
    {"headless", "nothing",
#ifdef SLIVO_HAVE_FRONTEND_HEADLESS
     &platform::makeHeadlessFrontend,
#else
     nullptr,
#endif
     true},
    {"terminal", "ncurses",
#ifdef SLIVO_HAVE_FRONTEND_TERMINAL
     &platform::makeTerminalFrontend,
#else
     nullptr,
#endif
     false},
    {"window", "SDL2",
#ifdef SLIVO_HAVE_FRONTEND_WINDOW
     &platform::makeWindowFrontend,
#else
     nullptr,
#endif
     false},
};

}  // namespace

std::span<const Frontend> frontends() {
  return kFrontends;
}

const Frontend* findFrontend(std::string_view name) {
  for (const Frontend& frontend : kFrontends) {
    if (name == frontend.name) return &frontend;
  }
  return nullptr;
}

std::vector<std::string> builtFrontendNames() {
  std::vector<std::string> names;
  for (const Frontend& frontend : kFrontends) {
    if (frontend.open != nullptr) names.emplace_back(frontend.name);
  }
  return names;
}

}  // namespace app
