// SPDX-License-Identifier: GPL-2.0-or-later
// Tones on Web Audio.
#include "platform/web/web_tones.h"

#include <emscripten.h>

#include "platform/web/web_bridge.h"

namespace platform::web {
namespace {

// How far ahead tones are taken: more than the longest gap between two calls of pump (a frame),
// with room for a timer that fires late.
constexpr double kLookaheadSeconds = 0.25;

}  // namespace

void WebTones::connect(console::ToneSource& tones) {
  tones_ = &tones;
}

void WebTones::tonesQueued() {
  pump();
}

void WebTones::waitForTones(console::ToneSource& tones) {
  tones_ = &tones;
  pump();
  emscripten_sleep(10);
  pump();
}

void WebTones::silence() {
  slivo_web_silence();
  busyUntil_ = now();
}

double WebTones::now() {
  const double audioSeconds = slivo_web_audio_time();
  const bool onAudioClock = audioSeconds >= 0;
  const double seconds = onAudioClock ? audioSeconds : emscripten_get_now() / 1000.0;
  if (onAudioClock != onAudioClock_) {
    // Sound has just been allowed (or taken away): what was taken so far is over.
    onAudioClock_ = onAudioClock;
    busyUntil_ = seconds;
  }
  return seconds;
}

void WebTones::pump() {
  if (tones_ == nullptr) return;
  const double seconds = now();
  // An idle player starts the next tone at once; a busy one chains it to the end of the last.
  if (busyUntil_ < seconds) busyUntil_ = seconds;
  while (busyUntil_ < seconds + kLookaheadSeconds) {
    const auto tone = tones_->takeTone();
    if (!tone) break;
    const double durationSeconds = tone->durationTicks * console::kMusicTickSeconds;
    if (onAudioClock_ && tone->frequencyHz > 0 && durationSeconds > 0) {
      slivo_web_tone(tone->frequencyHz, busyUntil_, durationSeconds);
    }
    busyUntil_ += durationSeconds;
  }
}

}  // namespace platform::web
