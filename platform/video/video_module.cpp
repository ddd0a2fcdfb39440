// SPDX-License-Identifier: GPL-2.0-or-later
// The video module's one exported symbol: the table of its factories for the program's loader.
#include "platform/video/video_loader.h"
#include "platform/video/video_sink.h"

namespace {

const platform::video_module::Factories kFactories{
    .interfaceVersion = platform::video_module::kInterfaceVersion,
    .openSink = &platform::video::openFfmpegSink,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::video_module::Factories*
slivo_video_module() {
  return &kFactories;
}
