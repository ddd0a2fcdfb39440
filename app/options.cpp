// Command-line parsing.
#include "app/options.h"

#include <cmath>
#include <cstdlib>

#include "console/pace.h"

namespace app {

std::string usageText() {
  return "Usage: slivo [options]\n"
         "Steer the skier with F (left), G (stop) and H (right), or with a joystick.\n"
         "At the question, a gamepad's Start or bottom button answers Y, Back or right button N.\n"
         "\n"
         "  --window            play in a window instead of the terminal\n"
         "  --fullscreen        start the window in fullscreen (Alt+Enter toggles)\n"
         "  --aspect square     show the window's 720x400 pixels square instead of 4:3\n"
         "  --scale integer     scale the window by whole multiples only\n"
         "  --speed N           N passes a second instead of 18.2 (0.001 to 1000000000)\n"
         "  --mute              no sound\n"
         "  --sound             sound even over ssh\n"
         "  --record FILE       play, and write every input to FILE as it happens\n"
         "  --force             let --record overwrite an existing FILE\n"
         "  --play FILE         replay FILE at the game's pace, then end\n"
         "  --headless          with --play: no display, no sound, no waiting; print the screen\n"
         "                      when the replay ends\n"
         "  --help              show this text\n"
         "  --version           show the version\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = arg + " needs " + what;
        return std::nullopt;
      }
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--sound") {
      o.sound = true;
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--aspect") {
      auto v = value("square or 4:3");
      if (!v) return std::nullopt;
      if (*v != "square" && *v != "4:3") {
        error = "--aspect takes square or 4:3, not '" + *v + "'";
        return std::nullopt;
      }
      o.squarePixels = *v == "square";
    } else if (arg == "--scale") {
      auto v = value("integer or smooth");
      if (!v) return std::nullopt;
      if (*v != "integer" && *v != "smooth") {
        error = "--scale takes integer or smooth, not '" + *v + "'";
        return std::nullopt;
      }
      o.integerScale = *v == "integer";
    } else if (arg == "--speed") {
      auto v = value("a number of passes a second");
      if (!v) return std::nullopt;
      char* end = nullptr;
      const double speed = std::strtod(v->c_str(), &end);
      if (v->empty() || *end != '\0' || !console::Pace::accepts(speed)) {
        error = "--speed takes a number from 0.001 to 1000000000, not '" + *v + "'";
        return std::nullopt;
      }
      o.speed = speed;
    } else if (arg == "--record") {
      auto v = value("a file name");
      if (!v) return std::nullopt;
      o.recordFile = *v;
    } else if (arg == "--play") {
      auto v = value("a file name");
      if (!v) return std::nullopt;
      o.playFile = *v;
    } else {
      error = "unknown option '" + arg + "' (slivo --help lists them)";
      return std::nullopt;
    }
  }
  if (o.headless && !o.playFile) {
    error = "--headless needs --play FILE";
    return std::nullopt;
  }
  if (o.headless && o.window) {
    error = "--headless and --window exclude each other";
    return std::nullopt;
  }
  if (o.playFile && o.recordFile) {
    error = "--play and --record exclude each other";
    return std::nullopt;
  }
  if (o.mute && o.sound) {
    error = "--mute and --sound exclude each other";
    return std::nullopt;
  }
  if (o.force && !o.recordFile) {
    error = "--force goes with --record FILE";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
