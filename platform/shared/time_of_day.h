// SPDX-License-Identifier: GPL-2.0-or-later
// The local time of day, as a live frontend gives it at program start.
#pragma once

#include "console/machine.h"

namespace platform {

console::TimeOfDay localTimeOfDay();

}  // namespace platform
