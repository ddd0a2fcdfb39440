// SPDX-License-Identifier: GPL-2.0-or-later
// The capture module's one exported symbol: the table of its sinks for the program's loader.
#include "platform/capture/capture_loader.h"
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

namespace {

namespace capture_module = platform::capture_module;

// Fills a constant table with the makers of the sinks compiled into this module and hands its
// address to the program through one exported function. Small adapters give makers that take only
// a path the two-argument shape the table expects.
std::unique_ptr<platform::CaptureSink> openPng(const std::string& path, std::string&) {
  return platform::makePngSink(path);
}

#ifdef SLIVO_HAVE_CAPTURE_CAST
std::unique_ptr<platform::CastSink> openCast(const std::string& path, std::string&) {
  return platform::makeCastSink(path);
}
#endif

// Members not named here keep their null defaults, which the program reads as a kind this module
// lacks.
const capture_module::Factories kFactories{
    .interfaceVersion = capture_module::kInterfaceVersion,
    .png = &openPng,
#ifdef SLIVO_HAVE_CAPTURE_GIF
    .gif = &platform::makeGifSink,
#endif
#ifdef SLIVO_HAVE_CAPTURE_WAV
    .wav = &platform::makeWavSink,
#endif
#ifdef SLIVO_HAVE_CAPTURE_CAST
    .cast = &openCast,
#endif
};

}  // namespace

// C linkage keeps the symbol unmangled, so it matches the entry name the loader passes on.
extern "C" __attribute__((visibility("default"))) const capture_module::Factories*
slivo_capture_module() {
  return &kFactories;
}
