// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the console services and the machine under them (a frontend of platform/).
//
// The console services keep all machine state (the page, the key buffer, the joystick latches, the
// note queue, the clock); a frontend only shows, listens, keeps the pace and sounds tones. The seam
// is declared here, on the console's side, so that the console needs no header of the platform
// layer: each frontend implements Machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_page.h"

namespace console {

// One queued note of the tune player. A music tick is 2048 periods of the PC timer's 1193180 Hz.
struct Tone {
  std::uint32_t frequencyHz = 0;  // 0: the speaker stays silent for the duration
  std::uint32_t durationTicks = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

inline constexpr double kTimerHz = 1193180.0;
inline constexpr double kMusicTickSeconds = 2048.0 / kTimerHz;

// What the audio side pulls from. Implemented by the tune player; safe to call from an audio
// thread.
class ToneSource {
 public:
  virtual ~ToneSource() = default;
  // The next entry of the note queue, taken out of it; nothing when the queue is empty (the player
  // then falls idle until the next entry is queued).
  virtual std::optional<Tone> takeTone() = 0;
};

// Axis counts as the game port would measure them: joystick A x, A y, B x, B y, each 0..255.
using StickCounts = std::array<std::uint8_t, 4>;

// Buttons in the order of the latches: 1 joystick A first, 2 B first, 3 A second, 4 B second.
inline constexpr int kButtons = 4;

// How the program is to end when a frontend or a replay asks for it.
enum class EndKind {
  kQuit,  // through the end of the program, as Q does: a new line, the speaker silenced
  kStop,  // at once, the page left exactly as it is (a replay that has played its last frame)
};

// Where a frontend delivers input. Implemented by the console; every call is cheap and never
// blocks.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // A key as pollKey returns it: one character (code page 437), or code 0 and the PC scan code.
  // Ctrl-Break is the single character 3.
  virtual void keyTyped(std::string_view keyText) = 0;
  // Whether a key typed now would be kept: false while the key buffer is full, when keyTyped drops
  // the key. The recorder asks, so that a file holds only the keys the game received.
  virtual bool acceptsKey() const { return true; }
  // From now on a measurement of the axes gives these counts. Before the first call no joystick
  // answers, and a measurement keeps the counts it had.
  virtual void stickMoved(const StickCounts& counts) = 0;
  // button is 1..4 as above.
  virtual void buttonChanged(int button, bool down) = 0;
  // Ends the program at the next safe point; status is the exit status, message a line for stderr
  // (may be empty). The first request wins.
  virtual void endRequested(EndKind kind, int status, std::string message) = 0;
};

// Time of day in hundredths of a second since midnight.
struct TimeOfDay {
  std::int64_t hundredths = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Called once, before anything else, with the tune player the audio side pulls tones from.
  virtual void connectTones(ToneSource& tones) { (void)tones; }

  // Called once, last, as the console goes away with its tune player: from the moment this returns
  // nothing may take tones from it any more (an audio thread included), though the machine lives
  // on, for example to show the last picture.
  virtual void disconnectTones() {}

  // The local time of day at program start (a replay: the time it recorded).
  virtual TimeOfDay startTime() = 0;

  // Show the page. Called at a frame, and while the line editor waits, whenever the page, the
  // cursor or the border changed since the last call. The references stay valid, and the page
  // unchanged, until the next call of any Machine method.
  virtual void present(const TextPage& page, const CursorState& cursor, int border) = 0;

  // Live: sleep until the slot of the next frame (and stay there while the game is paused: the
  // terminal suspended or too small). Headless: return at once. Called once per frame, after
  // present and before pollInput.
  virtual void waitFrame() = 0;

  // Deliver every input that is due just before control reading `frame` (1, 2, ...). Called once
  // per frame.
  virtual void pollInput(InputSink& sink, std::int64_t frame) = 0;

  // The line editor waits for a key: block until at least one input event has been delivered, or an
  // end requested. `frame` is the number of frames played so far; no frame passes while it waits.
  virtual void waitInput(InputSink& sink, std::int64_t frame) = 0;

  // playTune queued entries: a live audio side that has fallen idle may start pulling again.
  virtual void tonesQueued() {}

  // playTune waits for room in a full queue (or, in foreground mode, for the queue to empty): block
  // briefly until the audio side has taken an entry. Headless takes one itself.
  virtual void waitForTones(ToneSource& tones) = 0;

  // After each waitForTones: deliver an end that is pending at the machine (a signal, a closed
  // window, a Break that stops a replay) and nothing else; never blocks. A tune or a run of beeps
  // may keep the console in waitForTones for minutes, and a way out must not wait for them.
  // `frame` is the number of frames played so far.
  virtual void pollEnd(InputSink& sink, std::int64_t frame) {
    (void)sink;
    (void)frame;
  }

  // The end of the program: the queue was emptied; the speaker falls silent at once.
  virtual void silence() {}
};

}  // namespace console
