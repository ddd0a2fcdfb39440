// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the video module: opened on the first video asked for, never before.
#include "platform/video/video_loader.h"

#ifdef SLIVO_HAVE_VIDEO
#include "platform/shared/module_file.h"
#endif

namespace platform {

#ifdef SLIVO_HAVE_VIDEO
namespace video_module {
namespace {

constexpr const char* kWhat = "video module";

// Opened once per run. Never closed: the sinks it hands out run its code until they are
// destroyed, and the codec libraries keep threads of their own.
const FoundModule<Factories>& module() {
  static const FoundModule<Factories> found =
      findModuleTable<Factories>(kFileName, kEntryName, kWhat);
  return found;
}

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  return loadModuleTable<Factories>(path, kEntryName, kWhat, error);
}

}  // namespace video_module
#endif

bool videoAvailable(std::string& error) {
#ifdef SLIVO_HAVE_VIDEO
  const auto& m = video_module::module();
  if (m.table != nullptr) return true;
  error = "video export is not available: " + m.error;
#else
  error = "video export is not available: this build has none (SLIVO_WITH_VIDEO was off)";
#endif
  return false;
}

std::unique_ptr<CaptureSink> openVideoSink(const std::string& path,
                                           VideoKind kind,
                                           int width,
                                           int height,
                                           double framesPerSecond,
                                           std::string& error) {
  if (!videoAvailable(error)) return nullptr;
#ifdef SLIVO_HAVE_VIDEO
  return video_module::module().table->openSink(path, kind, width, height, framesPerSecond, error);
#else
  (void)path;
  (void)kind;
  (void)width;
  (void)height;
  (void)framesPerSecond;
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
