// SPDX-License-Identifier: GPL-2.0-or-later
// What a capture of a replay receives: the pictures as the window draws them, at the game's times,
// and the sound as it is played. Each kind of output (a picture, an animation, a sound file, a
// video) is a sink; the replay that feeds it is the same for all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The sound of a capture: mono, signed 16-bit samples at this rate.
inline constexpr int kCaptureSampleRate = 48000;

// One picture: width x height pixels, one 32-bit word 0xFFRRGGBB each, row by row.
struct CapturedPicture {
  int width = 0;
  int height = 0;
  std::span<const std::uint32_t> pixels;
};

class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  // The picture shown from `seconds` (counted from the start of the span) until the next one.
  // Called with the first picture at 0, then only when the picture changes.
  virtual void picture(const CapturedPicture& picture, double seconds) = 0;
  // The next samples of the sound, in order from the start of the span.
  virtual void sound(std::span<const std::int16_t> samples) = 0;
  // The span ends at `seconds`. False, with `error` set to a few words, when the output could not
  // be written; the caller then removes it.
  virtual bool finish(double seconds, std::string& error) = 0;
};

}  // namespace platform
