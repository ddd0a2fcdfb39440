// SPDX-License-Identifier: GPL-2.0-or-later
// A capture as an asciicast (version 2) file: what the terminal frontend writes to show each page,
// at the time it writes it, for terminal players.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_machine.h"
#include "platform/capture/capture_sink.h"

namespace platform {

class CastSink : public CaptureSink, public PageSink {};

std::unique_ptr<CastSink> makeCastSink(const std::string& path);

}  // namespace platform
