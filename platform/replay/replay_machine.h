// A machine that plays a recording: its input and its clock replace the inner machine's.
//
// It wraps any machine: the headless one for a replay with no display, or a live frontend for a
// replay at the game's pace. The inner machine still shows the page, keeps the pace and sounds the
// tones, and it can still end the run (a signal, a closed window, the user's Break); its other
// input is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/machine.h"
#include "platform/replay/recording.h"

namespace platform {

class ReplayMachine final : public console::Machine {
 public:
  ReplayMachine(console::Machine& inner, Recording recording);

  const Recording& recording() const { return recording_; }

  // For a run that ended by itself (Q at game over, an error report): compares the page with the
  // check lines of the frame it ended at. The divergence message when one differs.
  std::optional<std::string> verifyAtEnd(std::int64_t framesPlayed,
                                         const console::TextPage& page) const;

  void connectTones(console::ToneSource& tones) override { inner_.connectTones(tones); }
  void disconnectTones() override { inner_.disconnectTones(); }
  // The recording's clock line.
  console::TimeOfDay startTime() override { return recording_.clock; }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override { inner_.waitFrame(); }
  // First the check lines of frame - 1 against the page last presented (a difference ends the run
  // with status 3), then the end once the recording's last frame has been played, else the events
  // of `frame` (and any of frame 0 the line editor did not take).
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  // The recorded events up to `frame`, up to and including the next key: the line editor takes
  // keys one at a time. With none left, asks for the end.
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override { inner_.tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { inner_.waitForTones(tones); }
  void silence() override { inner_.silence(); }

 private:
  std::optional<std::string> verify(std::int64_t frame,
                                    const console::TextPage& page,
                                    std::size_t& next) const;

  console::Machine& inner_;
  Recording recording_;
  const console::TextPage* page_;
  std::size_t nextEvent_ = 0;
  std::size_t nextCheck_ = 0;
};

}  // namespace platform
