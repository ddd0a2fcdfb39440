// SPDX-License-Identifier: GPL-2.0-or-later
// The console services that the game is written against, under the names the game uses.
//
// One Console is the whole machine as the game sees it: the text page and its writing rules, the
// key buffer and the line editor, the joystick and its button sampler, the tune player, the clock
// and the random numbers. It talks to a frontend only through the Machine seam.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/error_report.h"
#include "console/joystick.h"
#include "console/key_buffer.h"
#include "console/machine.h"
#include "console/music.h"
#include "console/pace.h"
#include "console/random.h"
#include "console/text_screen.h"
#include "console/tune_player.h"

namespace console {

class Console final : private InputSink {
 public:
  explicit Console(Machine& machine, Pace pace = {});
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Text screen (texts are code page 437 bytes) ---
  void setTextMode();
  // An omitted argument keeps its value. Foreground 0..31 (16 and above blink), background 0..15,
  // border 0..15; anything else is an illegal function call.
  void setColors(std::optional<int> foreground,
                 std::optional<int> background = std::nullopt,
                 std::optional<int> border = std::nullopt,
                 CallSite site = CallSite::here());
  void clearScreen();
  void hideKeyLine();
  void moveCursor(int row, int column, CallSite site = CallSite::here());
  void printText(std::string_view text);
  void printLine(std::string_view text);
  // The score is kept in 32 bits; the format is the same as for 16-bit values.
  void printNumber(std::int32_t value);

  // --- Keyboard ---
  // One frame: never waits beyond the frame's slot. Empty when no key waits, else the oldest key.
  std::string pollKey();
  // The prompt, "? ", then the line editor until Enter. Waits for keys without counting frames.
  std::string readLine(std::string_view prompt);

  // Does not return: a new line, the speaker silenced, exit status 0.
  [[noreturn]] void endProgram();

  // --- Joystick ---
  // n = 0 measures the axes (one frame) and returns joystick A's x count; 1..3 return a stored
  // count.
  int readStick(int n, CallSite site = CallSite::here());
  void enableButtons();
  // Even n: the latch of its button, read and cleared; odd n: -1 while the button is down.
  int buttonState(int n, CallSite site = CallSite::here());

  // --- Music ---
  void playTune(std::string_view music, CallSite site = CallSite::here());

  // --- Clock ---
  std::string getClock();
  void setClock(std::string_view time, CallSite site = CallSite::here());

  // --- Random numbers ---
  float nextRandom() { return random_.next(); }
  void seedRandom(int n) { random_.seed(n); }

  // A real converted to a 16-bit integer, rounded to nearest with halves away from zero; outside
  // -32768..32767 the "Overflow" report ends the program.
  std::int16_t toInt16(double value, CallSite site = CallSite::here());

  // Everything the console holds between two frames but the machine it talks to and the notes
  // queued: a replay that jumps saves one and comes back to it.
  struct State {
    TextScreen screen;
    KeyBuffer keys;
    Joystick joystick;
    MusicSettings music;
    GameClock clock;
    RandomNumbers random;
    std::int64_t frame = 0;
  };
  State saveState() const;
  // The notes queued are dropped (the speaker falls silent), and the page is shown again at the
  // next frame.
  void restoreState(const State& state);

  // --- For the entry point, the recorder and tests ---
  const TextPage& page() const { return screen_.page(); }
  CursorState cursor() const { return screen_.cursor(); }
  int border() const { return screen_.border(); }
  std::int64_t framesPlayed() const { return frame_; }
  const TextScreen& screen() const { return screen_; }

 private:
  // InputSink
  void keyTyped(std::string_view keyText) override;
  bool acceptsKey() const override { return keys_.size() < KeyBuffer::kCapacity; }
  void stickMoved(const StickCounts& counts) override;
  void buttonChanged(int button, bool down) override;
  void endRequested(EndKind kind, int status, std::string message) override;

  void frame();  // one control reading's worth of machine time
  void presentIfChanged();
  void honourEndRequest();  // after every call into the machine that delivers input
  void queueTones(const std::vector<Tone>& tones);
  void waitForTones();  // one wait of the machine's, then any end asked for meanwhile
  void beep();
  [[noreturn]] void errorReport(std::string_view what, const CallSite& site);
  [[noreturn]] void finish(bool newLine, int status, std::string message);

  Machine& machine_;
  TextScreen screen_;
  KeyBuffer keys_;
  Joystick joystick_;
  MusicSettings music_;
  TunePlayer tunes_;
  GameClock clock_;
  RandomNumbers random_;
  std::int64_t frame_ = 0;

  struct EndRequest {
    EndKind kind;
    int status;
    std::string message;
  };
  std::optional<EndRequest> endRequest_;
};

}  // namespace console
