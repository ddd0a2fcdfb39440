// SPDX-License-Identifier: GPL-2.0-or-later
// The page's viewer: a recording watched with the replay's own controls (replay_controls.h) and
// seeking (replay_seeking.h), driven by the keys and by the page's control bar, whose slider asks
// for a frame and whose readout shows the status line.
#pragma once

#include <cstdint>
#include <string>

#include "app/replay_seeking.h"
#include "console/forwarding_machine.h"
#include "platform/note_line.h"

namespace app {

// The frame a replay of the recording `text` ends at, found by playing it through, unseen, on
// `frontend`: a file or a link is whole in memory, so the bar and the keys know the last frame
// from the start.
std::int64_t replayEndFrame(std::string text, console::Machine& frontend);

// Sits between the page's frontend and the controls while a recording is watched, and shows the
// bar for as long as it lives. Hands the slider's frame on to the seeking as a jump, tells the page
// the frame shown and the status line, and notes Q, q or Esc, with which the viewer leaves.
class PageViewer final : public console::ForwardingMachine {
 public:
  PageViewer(console::Machine& frontend, SeekControl& seeking);
  ~PageViewer() override;
  PageViewer(const PageViewer&) = delete;
  PageViewer& operator=(const PageViewer&) = delete;

  // For Session::statusLine.
  platform::NoteLine& statusLine() { return status_; }
  // Whether the viewer asked to leave (the page then goes back to its start).
  bool left() const { return left_; }

  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void pollInput(console::InputSink& sink, std::int64_t frame) override;

 private:
  class KeyWatch;

  // Tells the page the frame shown, the engine's, when it changed.
  void tellFrame();

  SeekControl& seeking_;
  platform::NoteLine status_;
  std::int64_t told_ = -1;  // the frame the page was last told of
  bool left_ = false;
};

}  // namespace app
