// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of the program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_seeking.h"

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  std::string frontend = "terminal";  // --frontend, --window, --headless
  bool mute = false;
  bool sound = false;
  bool force = false;
  bool follow = false;  // --play waits at the end of the file for more, up to its end line
  bool fullscreen = false;
  bool squarePixels = false;
  bool integerScale = false;
  bool modernKeys = false;      // f, g, h and the arrows steer too
  std::optional<double> speed;  // frames (passes) a second
  std::optional<std::string> recordFile;
  std::optional<std::string> playFile;
  std::optional<SeekPosition> at;  // with playFile; with exportFile the picture's frame
  std::optional<std::string> verifyFile;
  std::optional<std::string> linkFile;  // --link: print a link to the page carrying this recording
  std::optional<std::string> page;      // --page: the page's address for --link
  bool noKeep = false;                  // the run is not kept in the folder of games
  bool scores = false;                  // --scores: the table of kept games
  bool lastRuns = false;                // --last: the table lists the last runs
  std::optional<std::string> exportFile;    // a capture of the replay, its kind by the extension
  std::optional<SeekPosition> from, to;     // with exportFile: the span
  std::optional<std::pair<int, int>> size;  // --size WxH of the captured pictures
};

// Parses argv[1..] as GNU programs do (getopt_long: --name=value or --name value, unambiguous
// abbreviations of the long names, -h, "--" ending the options). `frontends` are the names
// --frontend takes, those of this build. On a bad command line returns nothing and sets `error` to
// one line without the program's name, every piece of the command line in it quoted
// (platform::quoted). Prints nothing; uses and resets getopt's global state, so it is not to be
// called from two threads at once.
std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    std::span<const std::string> frontends,
                                    std::string& error);

// The long names of every option ("help", "window", ...), in the order --help lists them.
std::vector<std::string> optionNames();

// The text of --help, ending with the home page this build was configured with (SLIVO_HOMEPAGE),
// where bugs are reported.
std::string usageText();

// The text of --version: name and version, then `builtIn` (lines of what this build has), then
// the copyright, licence and warranty lines.
std::string versionText(const std::string& version, const std::string& builtIn);

}  // namespace app
