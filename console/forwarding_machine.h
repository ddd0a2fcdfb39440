// SPDX-License-Identifier: GPL-2.0-or-later
// A machine that hands every call on to the machine it wraps: the base of a wrapper that changes
// only a few calls, so that none it leaves alone (pollEnd, say) is lost on the way.
#pragma once

#include <cstdint>

#include "console/machine.h"

namespace console {

class ForwardingMachine : public Machine {
 public:
  explicit ForwardingMachine(Machine& inner) : inner_(inner) {}

  void connectTones(ToneSource& tones) override { inner_.connectTones(tones); }
  void disconnectTones() override { inner_.disconnectTones(); }
  TimeOfDay startTime() override { return inner_.startTime(); }
  void present(const TextPage& page, const CursorState& cursor, int border) override {
    inner_.present(page, cursor, border);
  }
  void waitFrame() override { inner_.waitFrame(); }
  void pollInput(InputSink& sink, std::int64_t frame) override { inner_.pollInput(sink, frame); }
  void waitInput(InputSink& sink, std::int64_t frame) override { inner_.waitInput(sink, frame); }
  void tonesQueued() override { inner_.tonesQueued(); }
  void waitForTones(ToneSource& tones) override { inner_.waitForTones(tones); }
  void pollEnd(InputSink& sink, std::int64_t frame) override { inner_.pollEnd(sink, frame); }
  void silence() override { inner_.silence(); }

 protected:
  Machine& inner() { return inner_; }

 private:
  Machine& inner_;
};

}  // namespace console
