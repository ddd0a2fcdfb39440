// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the program and its capture module: the sinks of the still kinds (png, gif,
// wav, cast) come from slivo_capture.so, which the functions below open the first time an export
// asks for one. Their libraries (libpng, giflib, libsndfile and the codecs libsndfile pulls in)
// are never loaded for a game. The videos have a module of their own (platform/video/), so that a
// picture does not load FFmpeg.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_sink.h"
#include "platform/capture/cast_sink.h"

namespace platform::capture_module {

// Raised whenever the table below or an interface it hands out changes, so that a module from
// another build is refused.
inline constexpr int kInterfaceVersion = 1;

inline constexpr const char* kFileName = "slivo_capture.so";
inline constexpr const char* kEntryName = "slivo_capture_module";

// A sink writing the capture into the file at `path`; nothing, with `error` set, when the file
// cannot be made.
using Opener = std::unique_ptr<CaptureSink> (*)(const std::string& path, std::string& error);

// What the module offers: a factory a kind, null for a kind its build has not got.
struct Factories {
  int interfaceVersion = 0;
  Opener png = nullptr;
  Opener gif = nullptr;
  Opener wav = nullptr;
  std::unique_ptr<CastSink> (*cast)(const std::string& path, std::string& error) = nullptr;
  bool fits() const { return interfaceVersion == kInterfaceVersion; }
};

// Opens the module at `path` (after platform::checkModuleFile) and checks its interface version;
// once one is opened, it is the one the exports of this run use (a test's build tree has it
// elsewhere than beside the test). Null when it cannot be used; `error` then says why in one line.
const Factories* load(const std::string& path, std::string& error);

// The module for this run: the one load() opened, else the first that loads beside the program
// or in the installation's folder (platform::moduleCandidates), looked for once. Null, with a
// one-line `error` naming what is missing, when there is none.
const Factories* factories(std::string& error);

}  // namespace platform::capture_module
