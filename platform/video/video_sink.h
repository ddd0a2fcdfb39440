// SPDX-License-Identifier: GPL-2.0-or-later
// The video module's sink: a capture encoded through FFmpeg's libraries into a WebM or MP4 file.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"
#include "platform/video/video_loader.h"

namespace platform::video {

// See platform::openVideoSink.
std::unique_ptr<CaptureSink> openFfmpegSink(const std::string& path,
                                            VideoKind kind,
                                            int width,
                                            int height,
                                            double framesPerSecond,
                                            std::string& error);

}  // namespace platform::video
