// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a screenshot of the game as a PNG file: a recording replayed headless, its last page
// drawn as the window draws it (the VGA text mode, sharply scaled to 960x720, the 4:3 of a
// monitor), for the metainfo and the README.
//
// Usage: slivo_make_screenshot RECORDING FILE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/vga/png_writer.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"

namespace {

constexpr int kShotWidth = 960;
constexpr int kShotHeight = 720;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: slivo_make_screenshot RECORDING FILE\n";
    return console::kExitRefused;
  }
  const std::string recording = argv[1];
  const std::string file = argv[2];
  platform::RecordingError error;
  std::unique_ptr<platform::RecordingReader> reader =
      platform::RecordingReader::open(recording, error);
  if (!reader) {
    std::cerr << "slivo_make_screenshot: " << recording << ": " << error.text() << "\n";
    return console::kExitRefused;
  }
  app::Session session;
  const console::Pace pace = reader->pace();
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  platform::HeadlessFrontend frontend(pace);
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  if (result.status == console::kExitRefused || result.status == console::kExitDiverged) {
    std::cerr << "slivo_make_screenshot: " << recording << ": " << result.message << "\n";
    return console::kExitRefused;
  }

  std::vector<std::uint32_t> text(static_cast<std::size_t>(platform::vga::kTextWidth) *
                                  platform::vga::kTextHeight);
  platform::vga::Target target;
  target.pixels = text.data();
  // Blinking text and the cursor as they show half of the time: visible.
  platform::vga::render(result.page, result.cursor, result.border, platform::vga::BlinkPhase{},
                        target);
  std::vector<std::uint32_t> shot(static_cast<std::size_t>(kShotWidth) * kShotHeight);
  platform::vga::SharpScaler scaler(platform::vga::kTextWidth, platform::vga::kTextHeight,
                                    kShotWidth, kShotHeight);
  scaler.scale(text.data(), platform::vga::kTextWidth, {0, platform::vga::kTextHeight}, shot.data(),
               kShotWidth);
  for (std::uint32_t& pixel : shot)
    pixel |= 0xFF000000u;  // opaque, whatever the scaler blended

  const std::string png = platform::vga::encodePng(kShotWidth, kShotHeight, shot);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (out) return 0;
  }
  std::cerr << "slivo_make_screenshot: " << file << ": cannot write\n";
  std::remove(file.c_str());
  return 1;
}
