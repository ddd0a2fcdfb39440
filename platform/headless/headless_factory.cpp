// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/headless_factory.h"

#include "platform/headless/headless_frontend.h"

namespace platform {

// Passes on only the headless game pace from the options; the frontend's start time keeps its
// default.
std::unique_ptr<console::Machine> makeHeadlessFrontend(const FrontendOptions& options) {
  return std::make_unique<HeadlessFrontend>(options.headless.gamePace);
}

}  // namespace platform
