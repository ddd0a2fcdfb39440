// SPDX-License-Identifier: GPL-2.0-or-later
// The kinds of capture, one row each, chosen by the output's extension. The sinks come from
// modules the program opens only for an export: the still kinds from the capture module, the
// videos from the video module.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/capture/capture_machine.h"
#include "platform/capture/capture_sink.h"

namespace platform {

struct CaptureSettings {
  int width = 960;
  int height = 720;
  bool squarePixels = false;
};

// An open capture: the sink, and what the capturing machine must give it.
struct Capture {
  std::unique_ptr<CaptureSink> sink;
  PageSink* pages = nullptr;  // the sink itself, when it takes pages
  CaptureNeeds needs;
};

struct CaptureKind {
  const char* extension;  // ".png", lower case
  const char* name;       // for --version
  const char* needs;      // what a build without it lacks, for the refusal
  bool onePicture;        // one picture at a frame (--at) rather than a span (--from, --to)
  const char* module;     // the file of the module the sink comes from, for --version
  // Opens that module (once a run); false, with a one-line `error`, when it is missing, broken or
  // has not got the kind. Null when this build has not got the kind.
  bool (*ready)(std::string& error);
  // Makes the output at `path` (after ready); nothing with `error` set when it cannot. Null when
  // this build has not got the kind.
  Capture (*open)(const std::string& path, const CaptureSettings& settings, std::string& error);
};

std::span<const CaptureKind> captureKinds();

// The row of the extension of `path` (any case), or null.
const CaptureKind* findCaptureKind(const std::string& path);

// The names of the kinds this build writes, each module's after its file's name, as
// "png, gif (slivo_capture.so), webm, mp4 (slivo_video.so)"; "none" when there are none.
std::string builtCaptureNames();

}  // namespace platform
