// SPDX-License-Identifier: GPL-2.0-or-later
// The table of capture kinds: a kind whose library this build lacks keeps its row, so that its
// extension is refused by name rather than as unknown.
#include "platform/capture/capture_kinds.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/capture/png_sink.h"
#ifdef SLIVO_HAVE_CAPTURE_GIF
#include "platform/capture/gif_sink.h"
#endif
#ifdef SLIVO_HAVE_CAPTURE_WAV
#include "platform/capture/wav_sink.h"
#endif
#ifdef SLIVO_HAVE_CAPTURE_CAST
#include "platform/capture/cast_sink.h"
#endif
#ifdef SLIVO_HAVE_CAPTURE_VIDEO
#include "platform/video/video_loader.h"
#endif

namespace platform {
namespace {

CaptureNeeds pictures(const CaptureSettings& settings) {
  CaptureNeeds needs;
  needs.width = settings.width;
  needs.height = settings.height;
  needs.squarePixels = settings.squarePixels;
  return needs;
}

Capture openPng(const std::string& path, const CaptureSettings& settings, std::string&) {
  return {makePngSink(path), nullptr, pictures(settings)};
}

#ifdef SLIVO_HAVE_CAPTURE_GIF
Capture openGif(const std::string& path, const CaptureSettings& settings, std::string& error) {
  return {makeGifSink(path, error), nullptr, pictures(settings)};
}
#endif

#ifdef SLIVO_HAVE_CAPTURE_WAV
Capture openWav(const std::string& path, const CaptureSettings&, std::string& error) {
  CaptureNeeds needs;
  needs.pictures = false;
  needs.sound = true;
  return {makeWavSink(path, error), nullptr, needs};
}
#endif

#ifdef SLIVO_HAVE_CAPTURE_CAST
Capture openCast(const std::string& path, const CaptureSettings&, std::string&) {
  std::unique_ptr<CastSink> sink = makeCastSink(path);
  CaptureNeeds needs;
  needs.pictures = false;
  needs.pages = true;
  PageSink* pages = sink.get();
  return {std::move(sink), pages, needs};
}
#endif

#ifdef SLIVO_HAVE_CAPTURE_VIDEO
// The frames of a video at a constant rate, each the picture shown at its time.
constexpr double kVideoFramesPerSecond = 30.0;

Capture openVideo(const std::string& path,
                  VideoKind kind,
                  const CaptureSettings& settings,
                  std::string& error) {
  CaptureNeeds needs = pictures(settings);
  needs.sound = true;
  return {openVideoSink(path, kind, settings.width, settings.height, kVideoFramesPerSecond, error),
          nullptr, needs};
}
Capture openWebm(const std::string& path, const CaptureSettings& settings, std::string& error) {
  return openVideo(path, VideoKind::kWebm, settings, error);
}
Capture openMp4(const std::string& path, const CaptureSettings& settings, std::string& error) {
  return openVideo(path, VideoKind::kMp4, settings, error);
}
#endif

const CaptureKind kKinds[] = {
    {".png", "png", "libpng", true, openPng},
#ifdef SLIVO_HAVE_CAPTURE_GIF
    {".gif", "gif", "giflib", false, openGif},
#else
    {".gif", "gif", "giflib (libgif-dev)", false, nullptr},
#endif
#ifdef SLIVO_HAVE_CAPTURE_WAV
    {".wav", "wav", "libsndfile", false, openWav},
#else
    {".wav", "wav", "libsndfile (libsndfile1-dev)", false, nullptr},
#endif
#ifdef SLIVO_HAVE_CAPTURE_CAST
    {".cast", "cast", "nlohmann-json", false, openCast},
#else
    {".cast", "cast", "the terminal frontend and nlohmann-json (nlohmann-json3-dev)", false,
     nullptr},
#endif
// Video comes from a module of its own, opened only for it.
#ifdef SLIVO_HAVE_CAPTURE_VIDEO
    {".webm", "webm", "the video module", false, openWebm},
    {".mp4", "mp4", "the video module", false, openMp4},
#else
    {".webm", "webm", "the video module (FFmpeg's libav*-dev packages)", false, nullptr},
    {".mp4", "mp4", "the video module (FFmpeg's libav*-dev packages)", false, nullptr},
#endif
};

}  // namespace

std::span<const CaptureKind> captureKinds() {
  return kKinds;
}

const CaptureKind* findCaptureKind(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const CaptureKind& kind : kKinds) {
    if (extension == kind.extension) return &kind;
  }
  return nullptr;
}

std::string builtCaptureNames() {
  std::string names;
  for (const CaptureKind& kind : kKinds) {
    if (kind.open != nullptr) names += (names.empty() ? "" : ", ") + std::string(kind.name);
  }
  return names;
}

}  // namespace platform
