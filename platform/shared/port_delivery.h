// SPDX-License-Identifier: GPL-2.0-or-later
// What the console was last told of the game port, so that a gamepad driver hands it only the
// changes; and the release when a window loses its focus, held until the pads show something new.
// Header-only: the SDL module uses it too, and takes nothing from the program it does not need.
#pragma once

#include <array>
#include <optional>

#include "console/machine.h"
#include "platform/shared/gamepad_mapping.h"

namespace platform {

class PortDelivery {
 public:
  // Whether anything was delivered yet: nothing is until a pad was first seen.
  bool started() const { return delivered_.has_value(); }

  // The pads as read now: what changed since the last delivery goes to the sink; true when
  // anything did. After release, a reading equal to the one released at is not passed on (the pads
  // may still show what was held).
  bool deliver(console::InputSink& sink, const PortReading& reading) {
    if (releasedAt_ && *releasedAt_ == reading) return false;
    releasedAt_.reset();
    last_ = reading;
    return send(sink, reading.counts, reading.down);
  }

  // The sticks centred and the buttons up (a window's focus lost); nothing before a pad was seen.
  void release(console::InputSink& sink) {
    if (!started()) return;
    releasedAt_ = last_;
    send(sink, {128, 128, 128, 128}, {});
  }

 private:
  bool send(console::InputSink& sink,
            const console::StickCounts& counts,
            const std::array<bool, console::kButtons>& down) {
    bool sent = false;
    if (!delivered_ || *delivered_ != counts) {
      delivered_ = counts;
      sink.stickMoved(counts);
      sent = true;
    }
    for (std::size_t i = 0; i < down.size(); ++i) {
      if (down[i] != down_[i]) {
        down_[i] = down[i];
        sink.buttonChanged(static_cast<int>(i) + 1, down[i]);
        sent = true;
      }
    }
    return sent;
  }

  std::optional<console::StickCounts> delivered_;
  std::array<bool, console::kButtons> down_{};
  PortReading last_{};                     // what the pads showed at the last delivery
  std::optional<PortReading> releasedAt_;  // set by release until the pads change
};

}  // namespace platform
