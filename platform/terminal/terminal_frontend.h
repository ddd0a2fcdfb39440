// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal frontend: the page in a real terminal, keys from it, the pace kept with poll().
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine.h"
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/shared/frame_pacer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_renderer.h"

namespace platform {

class Terminfo;
class TerminalSignals;

// Shows the page on the terminal of standard input and output: raw mode, the alternate screen,
// the cursor hidden except while the line editor waits. Ctrl-Z suspends, a resize redraws, a
// terminal of 80x24 shows the page without its bottom row while that row is blank, and a terminal
// too small for what the page holds shows a notice instead and holds the game. Hang-up, termination
// and interrupt signals end the program through the console; fatal signals restore the terminal and
// then take their course. The destructor hands the terminal back as it was found.
//
// The note of FrontendOptions::note goes on row 26 when the terminal has 26 rows or more; on a
// terminal of exactly 25, on row 25 while the page holds only blanks there and not the cursor (the
// page then shows as on 24 rows, and takes its row back the moment it draws anything there); on 24
// rows nowhere. It is drawn in the terminal's own colours, cut to one column short of the width.
class TerminalFrontend final : public console::Machine {
 public:
  // Throws console::ProgramEnd{kExitRefused, ...} when standard input and output are no usable
  // terminal, having changed nothing.
  explicit TerminalFrontend(const FrontendOptions& options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void connectTones(console::ToneSource& tones) override;
  void disconnectTones() override;
  console::TimeOfDay startTime() override;
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void pollEnd(console::InputSink& sink, std::int64_t frame) override;
  void silence() override;

 private:
  using Clock = std::chrono::steady_clock;
  struct EndRequest {
    int status;
    std::string message;
  };

  void enterModes();
  void leaveModes();
  void suspend();
  void updateSize();
  // Decides from the size and the page whether the page or the size notice is shown.
  void updateFit();
  void redraw();
  // Shows the page as it is now, the note with it, redrawing all when the fit changed.
  void show();
  // Appends what brings the note's row up to date.
  void drawNote(std::string& out);
  void write(const std::string& bytes);
  // Blocks until `until` (forever when empty), a signal, or input; handles what arrived.
  void waitEvents(std::optional<Clock::time_point> until);
  void readTerminal();
  void handleSignals();
  void handleKeys(std::vector<DecodedKey>& keys);
  void requestEnd(int status, std::string message);
  // Hands queued keys and a pending end request to the console; true when anything went.
  bool deliver(console::InputSink& sink);
  std::int64_t nowMs() const;

  int in_ = 0;
  int out_ = 1;
  std::unique_ptr<Terminfo> terminfo_;
  std::unique_ptr<TerminalSignals> signals_;
  termios found_{};            // the modes the terminal had before we came
  bool modesChanged_ = false;  // our modes and screen are in force
  std::unique_ptr<ScreenRenderer> renderer_;
  KeyDecoder decoder_;
  std::string enter_, leave_;  // what enters and leaves the alternate screen with a hidden cursor
  std::string clear_, hide_;
  bool lastCellScrolls_ = false;  // auto-margins without the newline glitch
  bool entering_ = false;         // the next redraw enters the alternate screen first

  void openDevices();

  DeviceOptions deviceOptions_;
  console::ToneSource* toneSource_ = nullptr;
  std::unique_ptr<ToneOutput> tones_;  // null until openDevices
  std::unique_ptr<GamepadInput> gamepads_;
  std::vector<std::string> warnings_;

  FramePacer pacer_;
  bool breakStops_;  // a replay, which Ctrl-C stops
  Clock::time_point deadline_{};
  bool waitedSincePoll_ = false;

  int width_ = 80;
  int height_ = 25;
  bool tooSmall_ = false;
  bool terminalLost_ = false;
  bool havePage_ = false;
  console::TextPage page_;
  console::CursorState cursor_;
  std::string frame_;  // reused output buffer

  NoteLine* note_ = nullptr;
  int noteRow_ = 0;        // where the note goes now (1-based), 0 nowhere
  int noteShownRow_ = 0;   // where the terminal shows it
  std::string noteShown_;  // what it shows there

  std::vector<std::string> keys_;
  std::optional<EndRequest> end_;
};

}  // namespace platform
