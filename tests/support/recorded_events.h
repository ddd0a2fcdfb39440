// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded input events put into a scripted machine, as a recording would deliver them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/recording/recording.h"
#include "tests/support/scripted_machine.h"

namespace slivo_test {

// Delivered just before control reading `frame`.
inline void deliverAt(ScriptedMachine& machine,
                      std::int64_t frame,
                      const std::vector<platform::InputEvent>& events) {
  for (const platform::InputEvent& event : events)
    machine.at(frame, [event](console::InputSink& sink) { platform::deliver(event, sink); });
}

// Delivered one per wait of the line editor.
inline void deliverWhileWaiting(ScriptedMachine& machine,
                                const std::vector<platform::InputEvent>& events) {
  for (const platform::InputEvent& event : events)
    machine.onWait([event](console::InputSink& sink) { platform::deliver(event, sink); });
}

}  // namespace slivo_test
