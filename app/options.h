// The command line of the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool window = false;
  bool headless = false;
  bool mute = false;
  bool sound = false;
  bool force = false;
  bool fullscreen = false;
  bool squarePixels = false;
  bool integerScale = false;
  std::optional<double> speed;  // frames (passes) a second
  std::optional<std::string> recordFile;
  std::optional<std::string> playFile;
};

// Parses argv[1..]; on a bad command line returns nothing and sets `error` to one line.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The text of --help.
std::string usageText();

}  // namespace app
