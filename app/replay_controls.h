// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of a replay shown by a live frontend: pause, steps, jumps and the speed, with a status
// line beside the page.
//
// Stacked between the frontend and the seeking engine's lower layer (replay_seeking.h): the
// replay takes no key from the frontend, so every key read here is the viewer's. A jump is asked
// of the engine through its SeekControl and taken up at the next control reading; the frame
// played before that is neither shown nor waited for. While paused, the frame's control reading
// waits frame after frame on the frontend, with the page as it is, until the pause ends, a step or
// a jump is asked for, or the run is to end. The speed is kept by waiting on the frontend more
// or less often than once a frame: its pace stays as it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/replay_seeking.h"
#include "console/forwarding_machine.h"
#include "console/machine.h"
#include "console/pace.h"
#include "platform/note_line.h"

namespace app {

// Notes in `frames` ([N]: the frame game over N began at) that game over `number` began at
// `frame`; heard from the run and from a scout ahead of it, in any order.
inline void noteGameOverFrame(std::vector<std::int64_t>& frames, int number, std::int64_t frame) {
  const auto n = static_cast<std::size_t>(number);
  if (frames.size() <= n) frames.resize(n + 1);
  frames[n] = frame;
}

// The line of the keys, shown at the start and on `?`.
extern const char* const kReplayKeysLine;

class ReplayControls final : public console::ForwardingMachine {
 public:
  struct Setup {
    console::Pace recorded;  // the replay's clock
    console::Pace shown;     // the pace the frontend waits at
    bool startPaused = false;
    // The game overs reached (as the run stands after each jump), and the frame each one began at.
    const int* games = nullptr;
    const std::vector<std::int64_t>* gameOverFrames = nullptr;  // [N]: game over N
    platform::NoteLine* status = nullptr;                       // may be null
  };

  // Seconds the line of the keys stays at the start, and after `?`.
  static constexpr double kKeysSeconds = 4.0;
  // Speeds go from 2^kSlowest to 2^kFastest times the recorded pace.
  static constexpr int kSlowest = -4;
  static constexpr int kFastest = 8;

  ReplayControls(console::Machine& frontend, SeekControl& control, Setup setup);

  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  // The line editor shows what it typed before it waits, and a tune before it blocks.
  void waitInput(console::InputSink& sink, std::int64_t frame) override {
    flush();
    inner().waitInput(sink, frame);
  }
  void waitForTones(console::ToneSource& tones) override {
    flush();
    inner().waitForTones(tones);
  }

  bool paused() const { return paused_; }
  double speed() const { return speed_; }  // times the recorded pace
  // The status line as it stands (what the NoteLine shows once the keys' line is gone).
  std::string statusText() const;

 private:
  class KeySink;

  // Reads the frontend's input; control keys act here, the way out goes on to `sink`.
  void readKeys(console::InputSink* sink, std::int64_t frame);
  void key(console::InputSink& sink, std::string_view text);
  void jump(SeekPosition to);
  void step(std::int64_t frames);
  bool atLastFrame() const;
  void say(std::string text);
  void flush();
  void waitOnce();
  void showStatus();
  std::int64_t shown() const;

  SeekControl& control_;
  Setup setup_;
  double shownPerSecond_;
  bool paused_;
  bool stepping_ = false;  // `.`: one frame is played before the pause goes on
  bool ended_ = false;     // the frontend asked for the end
  double speed_;           // times the recorded pace
  double credit_ = 0;      // waits owed to the frontend, a fraction of one carried over
  std::int64_t waits_ = 0;
  std::int64_t keysUntil_ = 0;  // the waits up to which the keys' line shows
  std::string said_;            // a line about the last key, until the next one
  bool asked_ = false;          // a jump of ours, not yet taken up
  std::int64_t askedFrom_ = 0;
  bool showNote_ = false;  // the engine's note on the last jump goes with the status
  struct PendingEnd {
    console::EndKind kind;
    int status;
    std::string message;
  };
  std::optional<PendingEnd> pendingEnd_;
  std::int64_t frame_ = 1;
  struct Held {
    const console::TextPage* page = nullptr;
    console::CursorState cursor;
    int border = 0;
    bool due = false;
  };
  Held held_;
};

// For Session::controls: the program names it, so that what does not take the keys (node's
// headless build) links none of this.
std::unique_ptr<console::Machine> makeReplayControls(console::Machine& frontend,
                                                     SeekControl& control,
                                                     ReplayControls::Setup setup);

}  // namespace app
