// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the video module: opened on the first video asked for, never before.
#include "platform/video/video_loader.h"

#ifdef SLIVO_HAVE_VIDEO
#include <dlfcn.h>
#include <unistd.h>

#include "platform/shared/module_file.h"
#include "platform/shared/quoted_text.h"
#endif

namespace platform {

#ifdef SLIVO_HAVE_VIDEO
namespace video_module {
namespace {

struct Module {
  const Factories* factories = nullptr;
  std::string error;
};

// Opened once per run: the first candidate that is there and loads; else the first failure, or
// where it was looked for.
const Module& module() {
  static const Module loaded = [] {
    Module m;
    m.factories = static_cast<const Factories*>(findModule(
        kFileName,
        [](const std::string& path, std::string& error) -> const void* {
          return load(path, error);
        },
        m.error));
    return m;
  }();
  return loaded;
}

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  const OpenedModule opened = openModule(path, kEntryName, error);
  if (opened.handle == nullptr) return nullptr;
  void* handle = opened.handle;
  auto entry = reinterpret_cast<Entry>(opened.entry);
  const Factories* factories = entry != nullptr ? entry() : nullptr;
  if (factories == nullptr || factories->interfaceVersion != kInterfaceVersion ||
      factories->openSink == nullptr) {
    error = quoted(path) + " is not this program's video module";
    dlclose(handle);
    return nullptr;
  }
  // Never closed: the sinks it hands out run its code until they are destroyed, and the codec
  // libraries keep threads of their own.
  return factories;
}

}  // namespace video_module
#endif

std::unique_ptr<CaptureSink> openVideoSink(const std::string& path,
                                           VideoKind kind,
                                           int width,
                                           int height,
                                           double framesPerSecond,
                                           std::string& error) {
#ifdef SLIVO_HAVE_VIDEO
  const video_module::Module& m = video_module::module();
  if (m.factories == nullptr) {
    error = "video export is not available: " + m.error;
    return nullptr;
  }
  return m.factories->openSink(path, kind, width, height, framesPerSecond, error);
#else
  (void)path;
  (void)kind;
  (void)width;
  (void)height;
  (void)framesPerSecond;
  error = "video export is not available: this build has none (SLIVO_WITH_VIDEO was off)";
  return nullptr;
#endif
}

std::string videoFeatureNames() {
#ifdef SLIVO_HAVE_VIDEO
  return "webm (VP9, Opus), mp4 (H.264, AAC), from " + std::string(video_module::kFileName);
#else
  return "none";
#endif
}

}  // namespace platform
