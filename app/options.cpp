// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line parsing on getopt_long, with the messages written here so that every piece of the
// command line they show is quoted.
#include "app/options.h"

#include <getopt.h>

#include <string_view>

#include "platform/shared/locale_free_number.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

// getopt_long's codes for the long options; above every character, so that -h stays apart.
enum Code : int {
  kHelp = 256,
  kVersion,
  kWindow,
  kHeadless,
  kMute,
  kSound,
  kForce,
  kFullscreen,
  kAspect,
  kScale,
  kSpeed,
  kRecord,
  kPlay,
  kVerify,
  kModernKeys,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"window", no_argument, nullptr, kWindow},
    {"headless", no_argument, nullptr, kHeadless},
    {"mute", no_argument, nullptr, kMute},
    {"sound", no_argument, nullptr, kSound},
    {"force", no_argument, nullptr, kForce},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"aspect", required_argument, nullptr, kAspect},
    {"scale", required_argument, nullptr, kScale},
    {"speed", required_argument, nullptr, kSpeed},
    {"record", required_argument, nullptr, kRecord},
    {"play", required_argument, nullptr, kPlay},
    {"verify", required_argument, nullptr, kVerify},
    {"modern-keys", no_argument, nullptr, kModernKeys},
    {nullptr, 0, nullptr, 0},
};

// "+": options stop at the first operand, as nothing of the command line is reordered; ":": a
// missing value is told apart from an unknown option.
constexpr char kShortOptions[] = "+:h";

const option* longOption(int code) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == code) return o;
  }
  return nullptr;
}

std::string dashed(const option& o) {
  return std::string("--") + o.name;
}

// The message for an argument that getopt_long refused as a long option: unknown, or an
// abbreviation of more than one.
std::string refusedLongOption(std::string_view arg) {
  const std::string_view given = arg.substr(0, arg.find('='));  // "--name" without its value
  const std::string_view name = given.substr(2);
  std::string possibilities;
  int matches = 0;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string_view(o->name).starts_with(name)) {
      ++matches;
      possibilities += " '" + dashed(*o) + "'";
    }
  }
  if (matches > 1) {
    return "option " + platform::quoted(given) + " is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option " + platform::quoted(arg) + " (slivo --help lists the options)";
}

}  // namespace

std::string usageText() {
  return "Usage: slivo [OPTION]...\n"
         "Steer a skier between the trees on a PC text screen: F left, G straight on, H right,\n"
         "or a joystick.\n"
         "At the question, a gamepad's Start or bottom button answers Y, Back or right button N.\n"
         "\n"
         "      --window            play in a window instead of the terminal\n"
         "      --fullscreen        start the window in fullscreen (Alt+Enter toggles)\n"
         "      --aspect=SHAPE      the window's picture: 4:3 (the default, as a period monitor\n"
         "                            showed it) or square (its 720x400 pixels square)\n"
         "      --scale=HOW         the window's scaling: sharp (the default) or integer (whole\n"
         "                            multiples only)\n"
         "      --speed=N           N passes a second instead of 18.2; N is digits with an\n"
         "                            optional fraction, from 0.001 to 1000000000\n"
         "      --modern-keys       f, g, h and the Left, Down, Right arrows steer too\n"
         "      --mute              no sound\n"
         "      --sound             sound even over ssh\n"
         "      --record=FILE       play, and write every input to FILE as it happens\n"
         "      --force             let --record overwrite an existing FILE\n"
         "      --play=FILE         replay FILE at the game's pace, then end\n"
         "      --headless          with --play: no display, no sound, no waiting; print the\n"
         "                            screen when the replay ends\n"
         "      --verify=FILE       replay FILE headless and print every game's score and\n"
         "                            whether every check of the screen held\n"
         "  -h, --help              show this text and end\n"
         "      --version           show the version and end\n"
         "\n"
         "Exit status: 0 when the program ends, 2 for a bad command line or file, 3 when a replay\n"
         "diverges from its recording, 128+N after signal N.\n"
         "\n"
         "Report bugs and find the program at: <" SLIVO_HOMEPAGE ">\n";
}

std::string versionText(const std::string& version, const std::string& builtIn) {
  // The GNU form first (name and version, copyright, licence, warranty), then what was built in.
  return "slivo " + version +
         "\n"
         "Copyright (C) 2026 the Slivo developers\n"
         "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n"
         "\n" +
         builtIn;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  // getopt_long wants a C argv; the copies keep the caller's strings as they are.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("slivo");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options o;
  bool playing = false;  // any option but --verify, --help and --version
  optind = 0;            // a fresh scan, whatever an earlier call left
  opterr = 0;            // the messages are written below, quoted
  for (;;) {
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    playing = playing || (code != kVerify && code != kHelp && code != 'h' && code != kVersion);
    switch (code) {
      case 'h':
      case kHelp:
        o.help = true;
        break;
      case kVersion:
        o.version = true;
        break;
      case kWindow:
        o.window = true;
        break;
      case kHeadless:
        o.headless = true;
        break;
      case kMute:
        o.mute = true;
        break;
      case kSound:
        o.sound = true;
        break;
      case kForce:
        o.force = true;
        break;
      case kFullscreen:
        o.fullscreen = true;
        break;
      case kAspect:
        if (value != "4:3" && value != "square") {
          error = "--aspect takes 4:3 or square, not " + platform::quoted(value);
          return std::nullopt;
        }
        o.squarePixels = value == "square";
        break;
      case kScale:
        // "smooth" was this option's name for the default before "sharp".
        if (value != "sharp" && value != "integer" && value != "smooth") {
          error = "--scale takes sharp or integer, not " + platform::quoted(value);
          return std::nullopt;
        }
        o.integerScale = value == "integer";
        break;
      case kSpeed: {
        const std::optional<double> speed = platform::readSpeed(value);
        if (!speed) {
          error = "--speed takes a number from 0.001 to 1000000000, not " + platform::quoted(value);
          return std::nullopt;
        }
        o.speed = speed;
        break;
      }
      case kRecord:
        o.recordFile = value;
        break;
      case kPlay:
        o.playFile = value;
        break;
      case kVerify:
        o.verifyFile = value;
        break;
      case kModernKeys:
        o.modernKeys = true;
        break;
      case ':':
        if (const option* missing = longOption(optopt)) {
          error = "option '" + dashed(*missing) + "' requires an argument";
        } else {
          error = "option requires an argument -- " +
                  platform::quoted(std::string(1, static_cast<char>(optopt)));
        }
        return std::nullopt;
      default: {  // '?'
        if (const option* given = longOption(optopt)) {
          error = "option '" + dashed(*given) + "' doesn't allow an argument";
        } else if (optopt != 0) {
          error = "invalid option -- " +
                  platform::quoted(std::string(1, static_cast<char>(optopt))) +
                  " (slivo --help lists the options)";
        } else {
          error = refusedLongOption(storage[static_cast<std::size_t>(optind - 1)]);
        }
        return std::nullopt;
      }
    }
  }
  if (optind < argc) {
    error = "extra operand " + platform::quoted(storage[static_cast<std::size_t>(optind)]) +
            " (slivo takes options only)";
    return std::nullopt;
  }

  if (o.verifyFile && playing) {
    error = "--verify FILE takes no other option";
    return std::nullopt;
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
  if (o.modernKeys && o.playFile) {
    error = "--modern-keys does not go with --play: a replay plays with its recording's keys";
    return std::nullopt;
  }
  if (o.force && !o.recordFile) {
    error = "--force goes with --record FILE";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
