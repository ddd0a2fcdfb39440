// SPDX-License-Identifier: GPL-2.0-or-later
// --export in a build without the captures (the program built for node, which checks replays
// there): every export is refused in one line.
#include "app/export.h"
#include "console/exit_status.h"

namespace platform {

std::string builtCaptureNames() {
  return "none";
}

}  // namespace platform

namespace app {

ExportResult exportRecording(const ExportRequest&) {
  return {console::kExitRefused, "slivo: this build has no captures"};
}

}  // namespace app
