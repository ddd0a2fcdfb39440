// SPDX-License-Identifier: GPL-2.0-or-later
// A capture as one PNG picture: the one shown at the start of the span.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"

namespace platform {

std::unique_ptr<CaptureSink> makePngSink(const std::string& path);

}  // namespace platform
