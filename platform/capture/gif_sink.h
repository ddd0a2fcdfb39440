// SPDX-License-Identifier: GPL-2.0-or-later
// A capture as an animated GIF: each picture as long as it showed, to the hundredth of a second,
// and only the rectangle that changed, its pixels that stay transparent where that is shorter.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"

namespace platform {

// Nothing, with `error` set, when the file cannot be made.
std::unique_ptr<CaptureSink> makeGifSink(const std::string& path, std::string& error);

}  // namespace platform
