// SPDX-License-Identifier: GPL-2.0-or-later
// The local time of day from the system clock.
#include "platform/shared/time_of_day.h"

#include <ctime>

namespace platform {

console::TimeOfDay localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 +
          now.tv_nsec / 10000000};
}

}  // namespace platform
