// SPDX-License-Identifier: GPL-2.0-or-later
// --export: a capture of a recording (a picture, an animation, its sound, a terminal cast), made
// headless at full speed, the kind chosen by the output's extension.
#pragma once

#include <optional>
#include <string>

#include "app/replay_seeking.h"
#include "platform/capture/capture_kinds.h"

namespace app {

struct ExportRequest {
  std::string recording;
  std::string output;
  std::optional<SeekPosition> from, to, at;
  platform::CaptureSettings settings;
  bool force = false;     // overwrite an existing output
  bool progress = false;  // a progress bar on stderr once the work takes more than a second
};

struct ExportResult {
  int status = 0;
  std::string message;  // for stderr
};

// Refuses, before any work and with one line, an output of no known kind or of one this build
// lacks, positions that do not go with the kind or lie outside the recording, and an output that
// cannot be made; then writes the capture beside the output under a temporary name and renames it
// at the end, so that an output that is there is complete. A capture that fails is removed.
ExportResult exportRecording(const ExportRequest& request);

}  // namespace app
