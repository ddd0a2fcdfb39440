// SPDX-License-Identifier: GPL-2.0-or-later
// The table of capture kinds: a kind whose library this build lacks keeps its row, so that its
// extension is refused by name rather than as unknown.
#include "platform/capture/capture_kinds.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/capture/capture_loader.h"
#include "platform/video/video_loader.h"

namespace platform {
namespace {

// Maps the extension of an output path to a row that knows how to open a sink for it. A caller
// finds the row, calls its ready function, which opens the sink's module and puts any failure into
// the error string, and only then its open function, which returns the sink together with what the
// capturing machine must feed it. That order matters: the still kinds' open functions dereference
// the module's table without checking it. Rows for kinds left out of the build hold null for both
// functions, so callers must test for null first.
CaptureNeeds pictures(const CaptureSettings& settings) {
  CaptureNeeds needs;
  needs.width = settings.width;
  needs.height = settings.height;
  needs.squarePixels = settings.squarePixels;
  return needs;
}

// Pictures default to true in CaptureNeeds, so they have to be switched off here or the machine
// would draw frames for a sink that takes only samples.
CaptureNeeds soundOnly() {
  CaptureNeeds needs;
  needs.pictures = false;
  needs.sound = true;
  return needs;
}

// The capture module, and in it the factory of the kind `name`.
template <class Factory>
bool moduleHas(Factory capture_module::Factories::*factory, const char* name, std::string& error) {
  // On null the loader has already written its own reason into the error, so it is passed on
  // untouched.
  const capture_module::Factories* module = capture_module::factories(error);
  if (module == nullptr) return false;
  // The member pointer picks one factory out of the table, so a single check serves the four still
  // kinds. A module that loads may still hold null here, when it was built without that kind's
  // library.
  if (module->*factory != nullptr) return true;
  error = std::string("capture export is not available: the capture module has no ") + name +
          " (it is of another build)";
  return false;
}

[[maybe_unused]] bool pngReady(std::string& error) {
  return moduleHas(&capture_module::Factories::png, "png", error);
}
// When the build lacks this kind, its row names neither this function nor the matching open
// function; the attribute keeps the compiler from warning about them.
[[maybe_unused]] bool gifReady(std::string& error) {
  return moduleHas(&capture_module::Factories::gif, "gif", error);
}
[[maybe_unused]] bool wavReady(std::string& error) {
  return moduleHas(&capture_module::Factories::wav, "wav", error);
}
[[maybe_unused]] bool castReady(std::string& error) {
  return moduleHas(&capture_module::Factories::cast, "cast", error);
}

// The module's factories, once ready() has said they are there.
const capture_module::Factories& module() {
  std::string ignored;
  // The loader keeps the table it found, so this call does not search again. It dereferences
  // without a test and therefore needs an earlier successful ready call.
  return *capture_module::factories(ignored);
}

[[maybe_unused]] Capture openPng(const std::string& path,
                                 const CaptureSettings& settings,
                                 std::string& error) {
  return {module().png(path, error), nullptr, pictures(settings)};
}

[[maybe_unused]] Capture openGif(const std::string& path,
                                 const CaptureSettings& settings,
                                 std::string& error) {
  return {module().gif(path, error), nullptr, pictures(settings)};
}

[[maybe_unused]] Capture openWav(const std::string& path,
                                 const CaptureSettings&,
                                 std::string& error) {
  return {module().wav(path, error), nullptr, soundOnly()};
}

[[maybe_unused]] Capture openCast(const std::string& path,
                                  const CaptureSettings&,
                                  std::string& error) {
  std::unique_ptr<CastSink> sink = module().cast(path, error);
  CaptureNeeds needs;
  needs.pictures = false;
  needs.pages = true;
  // Taken before the move below: the braces are evaluated left to right, so calling get() there
  // would read an already emptied pointer. The Capture owns the sink once, and this is a second,
  // non-owning view of it; if the factory gave nothing, both are null.
  PageSink* pages = sink.get();
  return {std::move(sink), pages, needs};
}

// The frames of a video at a constant rate, each the picture shown at its time.
constexpr double kVideoFramesPerSecond = 30.0;

[[maybe_unused]] Capture openVideo(const std::string& path,
                                   VideoKind kind,
                                   const CaptureSettings& settings,
                                   std::string& error) {
  CaptureNeeds needs = pictures(settings);
  // Unlike the still kinds, a video takes pictures and sound together.
  needs.sound = true;
  return {openVideoSink(path, kind, settings.width, settings.height, kVideoFramesPerSecond, error),
          nullptr, needs};
}
[[maybe_unused]] Capture openWebm(const std::string& path,
                                  const CaptureSettings& settings,
                                  std::string& error) {
  return openVideo(path, VideoKind::kWebm, settings, error);
}
[[maybe_unused]] Capture openMp4(const std::string& path,
                                 const CaptureSettings& settings,
                                 std::string& error) {
  return openVideo(path, VideoKind::kMp4, settings, error);
}

constexpr const char* kStill = capture_module::kFileName;
constexpr const char* kVideo = video_module::kFileName;

// Rows of the same module must stay next to each other, because builtCaptureNames writes a
// module's file name whenever it changes from one row to the next. Extensions are written in lower
// case with their dot, as the search compares them exactly.
const CaptureKind kKinds[] = {
    {".png", "png", "libpng", true, kStill, pngReady, openPng},
#ifdef SLIVO_HAVE_CAPTURE_GIF
    {".gif", "gif", "giflib", false, kStill, gifReady, openGif},
#else
    {".gif", "gif", "giflib (libgif-dev)", false, kStill, nullptr, nullptr},
#endif
#ifdef SLIVO_HAVE_CAPTURE_WAV
    {".wav", "wav", "libsndfile", false, kStill, wavReady, openWav},
#else
    {".wav", "wav", "libsndfile (libsndfile1-dev)", false, kStill, nullptr, nullptr},
#endif
#ifdef SLIVO_HAVE_CAPTURE_CAST
    {".cast", "cast", "nlohmann-json", false, kStill, castReady, openCast},
#else
    {".cast", "cast", "the terminal frontend and nlohmann-json (nlohmann-json3-dev)", false, kStill,
     nullptr, nullptr},
#endif
#ifdef SLIVO_HAVE_CAPTURE_VIDEO
    {".webm", "webm", "the video module", false, kVideo, videoAvailable, openWebm},
    {".mp4", "mp4", "the video module", false, kVideo, videoAvailable, openMp4},
#else
    {".webm", "webm", "the video module (FFmpeg's libav*-dev packages)", false, kVideo, nullptr,
     nullptr},
    {".mp4", "mp4", "the video module (FFmpeg's libav*-dev packages)", false, kVideo, nullptr,
     nullptr},
#endif
};

}  // namespace

std::span<const CaptureKind> captureKinds() {
  // The array has static storage, so the span, and the row pointers findCaptureKind returns, stay
  // valid for the whole run.
  return kKinds;
}

const CaptureKind* findCaptureKind(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // A path such as "out/Run.PNG" yields ".PNG", lowered to ".png". The parameter is unsigned char
  // because std::tolower is undefined for negative values other than EOF, which a plain char can
  // hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const CaptureKind& kind : kKinds) {
    if (extension == kind.extension) return &kind;
  }
  return nullptr;
}

std::string builtCaptureNames() {
  std::string names;
  const char* module = nullptr;  // of the names since the last file named
  for (const CaptureKind& kind : kKinds) {
    if (kind.open == nullptr) continue;
    // Closes the group of the previous module before the first name of the next. With png, gif and
    // webm built, the text is "png, gif" on reaching webm, gains the capture module's file name in
    // brackets, then ", webm". The last group is closed after the loop.
    if (module != nullptr && std::string(module) != kind.module)
      names += " (" + std::string(module) + ")";
    names += (names.empty() ? "" : ", ") + std::string(kind.name);
    module = kind.module;
  }
  if (module == nullptr) return "none";
  return names + " (" + module + ")";
}

}  // namespace platform
