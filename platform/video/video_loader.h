// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the program and its video module: a capture of a replay into a video file goes
// through a sink from slivo_video.so, which the functions below open the first time a video is
// asked for. Video encoding pulls in FFmpeg's libraries and their codecs (dozens of shared
// libraries), which playing never needs; the program links none of them.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"

namespace platform {

// The two kinds of video file: WebM (VP9 pictures, Opus sound) and MP4 (H.264 pictures, AAC
// sound).
enum class VideoKind { kWebm, kMp4 };

namespace video_module {

// Raised whenever the table below or an interface it hands out changes, so that a module from
// another build is refused.
inline constexpr int kInterfaceVersion = 1;

inline constexpr const char* kFileName = "slivo_video.so";
inline constexpr const char* kEntryName = "slivo_video_module";

// What the module offers: openVideoSink below, done.
struct Factories {
  int interfaceVersion = 0;
  std::unique_ptr<CaptureSink> (*openSink)(const std::string& path,
                                           VideoKind kind,
                                           int width,
                                           int height,
                                           double framesPerSecond,
                                           std::string& error) = nullptr;
  bool fits() const { return interfaceVersion == kInterfaceVersion && openSink != nullptr; }
};

// The type of the module's one exported symbol, kEntryName.
using Entry = const Factories* (*)();

// Opens the module at `path` (after platform::checkModuleFile) and checks its interface version.
// Null when it cannot be used; `error` then says why in one line. A module once opened stays
// loaded for the rest of the run.
const Factories* load(const std::string& path, std::string& error);

}  // namespace video_module

// Whether video can be written: the module found and opened (once a run). False, with a one-line
// `error`, when this build has no video or the module is missing or broken.
bool videoAvailable(std::string& error);

// A sink that writes the capture into a video file at `path`: width x height pixels (both even),
// framesPerSecond pictures a second at a constant rate (each the picture shown at its time), the
// sound alongside. Null with a one-line `error` when this build has no video, the module is missing
// or broken, an encoder is missing from the installed FFmpeg, or the file cannot be started.
std::unique_ptr<CaptureSink> openVideoSink(const std::string& path,
                                           VideoKind kind,
                                           int width,
                                           int height,
                                           double framesPerSecond,
                                           std::string& error);

// What --version says of video: the kinds this build writes and their codecs, or "none".
std::string videoFeatureNames();

}  // namespace platform
