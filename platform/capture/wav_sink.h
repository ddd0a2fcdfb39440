// SPDX-License-Identifier: GPL-2.0-or-later
// A capture as a sound file: 16-bit mono WAV at the capture's rate, through libsndfile.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"

namespace platform {

// Nothing, with `error` set, when the file cannot be made.
std::unique_ptr<CaptureSink> makeWavSink(const std::string& path, std::string& error);

}  // namespace platform
