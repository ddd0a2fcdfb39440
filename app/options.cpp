// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line parsing on getopt_long, with the messages written here so that every piece of the
// command line they show is quoted.
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "console/exit_status.h"

#include "platform/shared/locale_free_number.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

// A replay position's value, refused as `option`'s.
bool position(std::optional<SeekPosition>& into,
              const char* option,
              const std::string& value,
              std::string& error) {
  // `into` is assigned before it is tested, so a refused value leaves it empty. That does no harm
  // to a caller, as parseOptions then returns nothing and drops the half-filled Options.
  into = parseSeekPosition(value);
  if (!into) {
    error = std::string(option) + " takes a frame, [H:]MM:SS[.s], gameover:N or end, not " +
            platform::quoted(value);
  }
  return into.has_value();
}

// "WxH", each 16..8192 digits only.
std::optional<std::pair<int, int>> readSize(std::string_view text) {
  // The first lower-case x splits the text: "960x720" gives "960" and "720". In "1x2x3" the second
  // half is "2x3", whose x is no digit, so the text is refused.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<int> {
    // Four digits at most keep `n` below 10000, so the sum cannot overflow an int. An empty half,
    // as in "x720" or "960x", is refused here too.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // The digit limit alone would let 9999 through; this holds the number to the range that the
    // message of --size states. Leading zeros are allowed: "0016" reads as 16.
    if (n < 16 || n > 8192) return std::nullopt;
    return n;
  };
  const auto width = number(text.substr(0, x));
  const auto height = number(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

// What an option does to the options; false with `error` set refuses its value. Null for the
// choices of a frontend, which are weighed once the whole command line is read.
using Apply = bool (*)(Options& o, const std::string& value, std::string& error);

// An option: getopt_long's long option and --help's lines are made from this table alone.
struct Spec {
  // Without the dashes, which dashed() adds; getopt_long wants it bare as well.
  const char* name;
  const char* argument;  // shown in --help as --name=ARGUMENT; null for an option without a value
  const char* help;      // --help's text: lines after the first are indented under it
  // Called during the scan, in command-line order, so it must judge its own value alone. Rules
  // between two options are checked in parseOptions after the scan, when the order they were given
  // in no longer matters.
  Apply apply;
  // The frontends the option belongs to, space-separated, "export" for --export; empty for every
  // frontend.
  std::string_view goesWith = {};
  bool plays = true;  // false for the options that do not start a game (--verify refuses the rest)
  char shortName = 0;
  // The frontend the option chooses; "" for --frontend, which names it in its value.
  const char* chooses = nullptr;
};

// Row order is the order of --help and of optionNames(), and a row's index is its getopt_long
// code. The fields are filled by position, so a row that sets a later field has to spell out those
// before it, if just as {}. In the rows without a value, `return o.x = true` both sets the flag
// and reports success, as the assignment yields true.
const Spec kSpecs[] = {
    {"frontend",
     "NAME",
     "where to play: terminal (the default), window, or\n"
     "headless (for a replay: no display, no sound, no\n"
     "waiting; print the screen when the replay ends)",
     nullptr,
     {},
     true,
     0,
     ""},
    {"window", nullptr, "the same as --frontend=window", nullptr, {}, true, 0, "window"},
    {"fullscreen", nullptr, "start the window in fullscreen (Alt+Enter toggles)",
     [](Options& o, const std::string&, std::string&) { return o.fullscreen = true; }, "window"},
    {"aspect", "SHAPE",
     "the window's picture: 4:3 (the default, as a period monitor\n"
     "showed it) or square (its 720x400 pixels square)",
     [](Options& o, const std::string& value, std::string& error) {
       // Both spellings are checked before anything is stored, so a refusal leaves squarePixels as
       // it was.
       if (value != "4:3" && value != "square") {
         error = "--aspect takes 4:3 or square, not " + platform::quoted(value);
         return false;
       }
       // Assigned both ways rather than just set to true, so the last one given wins:
       // --aspect=square --aspect=4:3 ends with false.
       o.squarePixels = value == "square";
       return true;
     },
     "window export"},
    {"scale", "HOW",
     "the window's scaling: sharp (the default) or integer (whole\n"
     "multiples only)",
     [](Options& o, const std::string& value, std::string& error) {
       if (value != "sharp" && value != "integer") {
         error = "--scale takes sharp or integer, not " + platform::quoted(value);
         return false;
       }
       o.integerScale = value == "integer";
       return true;
     },
     "window"},
    {"speed", "N",
     "N passes a second instead of 18.2; N is digits with an\n"
     "optional fraction, from 0.001 to 1000000000",
     [](Options& o, const std::string& value, std::string& error) {
       // An empty result means that the text was no number in the range; the optional doubles as
       // the verdict returned below.
       o.speed = platform::readSpeed(value);
       if (!o.speed) {
         error = "--speed takes a number from 0.001 to 1000000000, not " + platform::quoted(value);
       }
       return o.speed.has_value();
     }},
    {"modern-keys", nullptr, "f, g, h and the Left, Down, Right arrows steer too",
     [](Options& o, const std::string&, std::string&) { return o.modernKeys = true; }},
    {"mute", nullptr, "no sound",
     [](Options& o, const std::string&, std::string&) { return o.mute = true; }},
    {"sound", nullptr, "sound even over ssh",
     [](Options& o, const std::string&, std::string&) { return o.sound = true; }},
    {"record", "FILE", "play, and write every input to FILE as it happens",
     [](Options& o, const std::string& value, std::string&) {
       // The name is just stored. That --play excludes it is checked after the scan, since --play
       // may still follow on the command line.
       o.recordFile = value;
       return true;
     }},
    {"force", nullptr, "let --record or --export overwrite an existing file",
     [](Options& o, const std::string&, std::string&) { return o.force = true; }},
    {"play", "FILE",
     "replay FILE at the game's pace, then end; keys: Space\n"
     "pause, . , step, < > 5 s, + - = speed, 0-9 %, PgUp PgDn\n"
     "game over, Home End, ? keys, Q quit",
     [](Options& o, const std::string& value, std::string&) {
       o.playFile = value;
       return true;
     }},
    {"no-keep", nullptr, "do not keep this run among the kept games",
     [](Options& o, const std::string&, std::string&) { return o.noKeep = true; }},
    {"follow", nullptr,
     "with --play: at the end of FILE wait for more, as it is\n"
     "recorded, until its end line",
     [](Options& o, const std::string&, std::string&) { return o.follow = true; }},
    {"at", "POS",
     "with --play: start the replay at POS, a frame, a time\n"
     "[H:]MM:SS[.s], gameover:N or end, paused; headless, print the\n"
     "screen of POS and end; with --export, the picture's POS",
     [](Options& o, const std::string& value, std::string& error) {
       // An Apply function is not told which row it serves, so the option's name for the message
       // is passed by hand and must match the row.
       return position(o.at, "--at", value, error);
     }},
    {"headless", nullptr, "the same as --frontend=headless", nullptr, {}, true, 0, "headless"},
    {"export", "OUT",
     "with --play: write a capture of the replay to OUT at full\n"
     "speed, its kind by the extension: .png (a picture), .gif\n"
     "(an animation), .wav (the sound), .cast (the terminal's\n"
     "output, asciicast)",
     [](Options& o, const std::string& value, std::string&) {
       // The extension is not looked at here: any value is taken as the name.
       o.exportFile = value;
       return true;
     }},
    {"from", "POS", "where an exported span starts (default: frame 0)",
     [](Options& o, const std::string& value, std::string& error) {
       return position(o.from, "--from", value, error);
     },
     "export"},
    {"to", "POS", "where an exported span ends (default: the last frame)",
     [](Options& o, const std::string& value, std::string& error) {
       return position(o.to, "--to", value, error);
     },
     "export"},
    {"size", "WxH", "the exported pictures' size (default: 960x720)",
     [](Options& o, const std::string& value, std::string& error) {
       // readSize gives both numbers or nothing, so size never holds one good half of a bad value.
       o.size = readSize(value);
       if (!o.size) {
         error = "--size takes WIDTHxHEIGHT, each from 16 to 8192, not " + platform::quoted(value);
       }
       return o.size.has_value();
     },
     "export"},
    {"verify",
     "FILE",
     "replay FILE headless and print every game's score and\n"
     "whether every check of the screen held",
     [](Options& o, const std::string& value, std::string&) {
       // The `false` closing this row is `plays`: it keeps --verify itself from counting as a game
       // option in the check that refuses such options beside it.
       o.verifyFile = value;
       return true;
     },
     {},
     false},
    {"link",
     "FILE",
     "print a link to the browser page that carries the whole\n"
     "recording FILE and replays it there",
     [](Options& o, const std::string& value, std::string&) {
       o.linkFile = value;
       return true;
     },
     {},
     false},
    {"page",
     "URL",
     "the page a link made by --link opens (default: the page\n"
     "of this build's home page)",
     [](Options& o, const std::string& value, std::string&) {
       o.page = value;
       return true;
     },
     {},
     false},
    {"scores",
     nullptr,
     "list the best kept games, each proved by replaying it\n"
     "(play the FILE best:N to replay one from its game's start,\n"
     "or last for the last run)",
     [](Options& o, const std::string&, std::string&) { return o.scores = true; },
     {},
     false},
    {"last",
     nullptr,
     "the table of scores lists the last runs instead",
     [](Options& o, const std::string&, std::string&) { return o.lastRuns = true; },
     {},
     false},
    {"help",
     nullptr,
     "show this text and end",
     [](Options& o, const std::string&, std::string&) { return o.help = true; },
     {},
     false,
     'h'},
    {"version",
     nullptr,
     "show the version and end",
     [](Options& o, const std::string&, std::string&) { return o.version = true; },
     {},
     false},
};

// Follows the table by itself; longOptions() and specOf() both rely on it, so a new row needs no
// other change to be scanned and found.
constexpr std::size_t kSpecCount = sizeof kSpecs / sizeof kSpecs[0];

// getopt_long's code for kSpecs[i] is kFirstCode + i: above every character, so that -h stays
// apart.
constexpr int kFirstCode = 256;

// getopt_long's table, made from kSpecs, with its closing row.
const std::vector<option>& longOptions() {
  // Built on the first call and kept for the life of the program, so the pointer handed to
  // getopt_long stays valid through the whole scan.
  static const std::vector<option> table = [] {
    std::vector<option> rows;
    for (std::size_t i = 0; i < kSpecCount; ++i) {
      // The null flag pointer makes getopt_long return the row's code instead of storing it
      // somewhere. With kFirstCode 256, the first row, --frontend, returns 256 and --window 257.
      rows.push_back({kSpecs[i].name, kSpecs[i].argument ? required_argument : no_argument, nullptr,
                      kFirstCode + static_cast<int>(i)});
    }
    // getopt_long is given no count of rows and stops at this row of zeros.
    rows.push_back({nullptr, 0, nullptr, 0});
    return rows;
  }();
  return table;
}

// "+": options stop at the first operand, as nothing of the command line is reordered; ":": a
// missing value is told apart from an unknown option.
std::string shortOptions() {
  std::string letters = "+:";
  for (const Spec& spec : kSpecs) {
    // No colon follows the letter, so a short option takes no value. A row with both a short name
    // and an argument would need one added here.
    if (spec.shortName != 0) letters += spec.shortName;
  }
  return letters;
}

// The option of a getopt_long code or short letter; null for neither.
const Spec* specOf(int code) {
  // The upper bound matters as much as the lower: the code indexes kSpecs directly.
  if (code >= kFirstCode && code < kFirstCode + static_cast<int>(kSpecCount)) {
    return &kSpecs[code - kFirstCode];
  }
  for (const Spec& spec : kSpecs) {
    // getopt_long's own '?' and ':' come through here as well and must match no row, so neither
    // can serve as a short name. Rows without a letter hold 0 and are passed over, or an optopt of
    // 0 would find the first of them.
    if (spec.shortName != 0 && spec.shortName == code) return &spec;
  }
  return nullptr;
}

std::string dashed(const Spec& spec) {
  return std::string("--") + spec.name;
}

// How the command line chooses `frontend`: its own option where it has one, else --frontend=NAME.
std::string choosing(std::string_view frontend) {
  // "export" is a word of goesWith but no frontend, so no row chooses it and it is spelled out
  // here.
  if (frontend == "export") return "--export OUT";
  for (const Spec& spec : kSpecs) {
    // The "" of --frontend equals no real name, so that row is never the answer. "window" gives
    // "--window"; "terminal", which has no option of its own, falls through to
    // "--frontend=terminal".
    if (spec.chooses != nullptr && frontend == spec.chooses) return dashed(spec);
  }
  return "--frontend=" + std::string(frontend);
}

// The refusal of an option given without a frontend it belongs to: "--fullscreen goes with
// --window", or "... with --window or --frontend=NAME" for one that several frontends take.
std::string goesWithText(const Spec& spec) {
  std::string text = dashed(spec) + " goes with ";
  std::string_view rest = spec.goesWith;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view name = rest.substr(0, space);
    // Without a space left, the rest becomes empty and ends the loop. For --aspect, "window
    // export" yields "--aspect goes with --window or --export OUT".
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (name.empty()) continue;
    text += (first ? "" : " or ") + choosing(name);
    first = false;
  }
  return text;
}

// Compares whole words, not substrings, so a frontend whose name is part of another's does not
// match. An empty goesWith gives false here; parseOptions tests for that first, as it means that
// the option goes with every frontend.
bool goesWith(const Spec& spec, std::string_view frontend) {
  std::string_view rest = spec.goesWith;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    if (rest.substr(0, space) == frontend) return true;
    if (space == std::string_view::npos) break;
    rest = rest.substr(space + 1);
  }
  return false;
}

// "a, b or c".
std::string listed(std::span<const std::string> names) {
  // Three names give "terminal, window or headless", two give "a or b", and a single one stands
  // alone.
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return names.empty() ? "none" : text;
}

// The message for an argument that getopt_long refused as a long option: unknown, or an
// abbreviation of more than one.
std::string refusedLongOption(std::string_view arg) {
  // With no '=' find gives npos and substr keeps the whole argument. The value is cut off so that
  // it takes no part in the comparison with the names.
  const std::string_view given = arg.substr(0, arg.find('='));  // "--name" without its value
  const std::string_view name = given.substr(2);
  std::string possibilities;
  int matches = 0;
  for (const Spec& spec : kSpecs) {
    // Repeats getopt_long's prefix rule to tell its two refusals apart, as both arrive with optopt
    // 0. "--fo" fits --force and --follow and is ambiguous; "--foo" fits nothing and is
    // unrecognized.
    if (std::string_view(spec.name).starts_with(name)) {
      ++matches;
      possibilities += " '" + dashed(spec) + "'";
    }
  }
  if (matches > 1) {
    return "option " + platform::quoted(given) + " is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option " + platform::quoted(arg) + " (slivo --help lists the options)";
}

}  // namespace

// Read from the same table as the parser and --help, so the three cannot drift apart.
std::vector<std::string> optionNames() {
  std::vector<std::string> names;
  for (const Spec& spec : kSpecs)
    names.emplace_back(spec.name);
  return names;
}

std::string usageText() {
  std::string text =
      "Usage: slivo [OPTION]...\n"
      "Steer a skier between the trees on a PC text screen: F left, G straight on, H right,\n"
      "or a joystick.\n"
      "At the question, a gamepad's Start or bottom button answers Y, Back or right button N.\n"
      "\n";
  constexpr std::size_t kHelpColumn = 26;
  for (const Spec& spec : kSpecs) {
    // Both forms are six characters wide, so the long names line up: "  -h, " against six spaces.
    std::string left = spec.shortName != 0 ? std::string("  -") + spec.shortName + ", " : "      ";
    left += dashed(spec);
    if (spec.argument != nullptr) left += std::string("=") + spec.argument;
    // At least two spaces part the option from its text, even for a left side that reaches past
    // the column. "      --frontend=NAME" is 21 characters and is padded to 26.
    left.resize(std::max(left.size() + 2, kHelpColumn), ' ');
    std::string_view help = spec.help;
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      // The first line of the text carries the option; later ones are indented two columns deeper
      // than the column, to 28, so that they read as continuations.
      text += (first ? left : std::string(kHelpColumn + 2, ' ')) +
              std::string(help.substr(0, end)) + "\n";
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  // The numbers come from the constants that the program exits with, so the text follows a change
  // of them.
  text += "\nExit status: " + std::to_string(console::kExitEnded) + " when the program ends, " +
          std::to_string(console::kExitRefused) + " for a bad command line or file, " +
          std::to_string(console::kExitDiverged) + " when a\nreplay diverges from its recording, " +
          std::to_string(console::kExitRecordingFailed) + " when a recording cannot be written,\n" +
          std::to_string(console::exitStatusForSignal(0)) + "+N after signal N.\n";
  text += "\nReport bugs and find the program at: <" SLIVO_HOMEPAGE ">\n";
  return text;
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

std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    std::span<const std::string> frontends,
                                    std::string& error) {
  // getopt_long wants a C argv; the copies keep the caller's strings as they are.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  // Stands for the program's name, which getopt_long skips. It also makes the indexes of `storage`
  // and argv equal, which the messages below need when they look up an argument by optind.
  storage.emplace_back("slivo");
  storage.insert(storage.end(), args.begin(), args.end());
  // Filled once `storage` is complete: a string added later could move the others and leave these
  // pointers dangling.
  std::vector<char*> argv;
  for (std::string& arg : storage)
    argv.push_back(arg.data());
  // A C argv ends with a null pointer, which argc does not count.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());
  const std::string letters = shortOptions();

  Options o;
  // Kept beside `o` because the later checks need what Options does not hold: which rows were
  // used, and the spelling and order of the frontend choices.
  std::vector<std::pair<const Spec*, std::string>> given;  // every option with its value
  optind = 0;  // a fresh scan, whatever an earlier call left
  opterr = 0;  // the messages are written below, quoted
  for (;;) {
    // The letters begin with "+", so the scan ends at the first operand or after "--". The null
    // last argument would receive the row's index, which the returned code already tells.
    const int code = getopt_long(argc, argv.data(), letters.c_str(), longOptions().data(), nullptr);
    if (code == -1) break;
    // optarg is null for an option without a value; building a string from null would be
    // undefined.
    const std::string value = optarg != nullptr ? optarg : "";
    if (const Spec* spec = specOf(code)) {
      // A row without `apply` chooses a frontend and is just noted in `given`. A repeated option
      // is applied again, so the later value stands: --speed=2 --speed=3 plays at 3.
      if (spec->apply != nullptr && !spec->apply(o, value, error)) return std::nullopt;
      given.emplace_back(spec, value);
      continue;
    }
    if (code == ':') {
      // In a refusal the code is ':' or '?', and the option it concerns is in optopt: a code from
      // kFirstCode up for a long option, a character for a short one.
      if (const Spec* missing = specOf(optopt); missing != nullptr && optopt >= kFirstCode) {
        error = "option '" + dashed(*missing) + "' requires an argument";
      } else {
        error = "option requires an argument -- " +
                platform::quoted(std::string(1, static_cast<char>(optopt)));
      }
      return std::nullopt;
    }
    // '?'
    if (const Spec* spec = specOf(optopt); spec != nullptr && optopt >= kFirstCode) {
      // A known long code with '?' means that the option was found but given a value it does not
      // take, as in --mute=1.
      error = "option '" + dashed(*spec) + "' doesn't allow an argument";
    } else if (optopt != 0) {
      // A short letter that is not in shortOptions(), as in -x; optopt holds the letter.
      error = "invalid option -- " + platform::quoted(std::string(1, static_cast<char>(optopt))) +
              " (slivo --help lists the options)";
    } else {
      // optopt 0 marks a long option that was unknown or ambiguous. getopt_long has already
      // stepped past it, so the argument is the one before optind.
      error = refusedLongOption(storage[static_cast<std::size_t>(optind - 1)]);
    }
    return std::nullopt;
  }
  // The scan stopped before the end, so optind is at the first operand. In "slivo foo --mute" that
  // is foo, and --mute is never looked at.
  if (optind < argc) {
    error = "extra operand " + platform::quoted(storage[static_cast<std::size_t>(optind)]) +
            " (slivo takes options only)";
    return std::nullopt;
  }

  // True if even one option that belongs to a game was given, --mute or --force included, whatever
  // its value.
  const bool playing =
      std::any_of(given.begin(), given.end(), [](const auto& g) { return g.first->plays; });
  if (o.verifyFile && playing) {
    error = "--verify FILE takes no other option";
    return std::nullopt;
  }
  if (o.page && !o.linkFile) {
    error = "--page goes with --link FILE";
    return std::nullopt;
  }
  // --page is left out of the condition, being the option meant to go with --link; the check above
  // has already refused it without one.
  if (o.linkFile && (playing || o.verifyFile || o.scores || o.lastRuns)) {
    error = "--link FILE takes no other option but --page";
    return std::nullopt;
  }
  if (o.lastRuns && !o.scores) {
    error = "--last goes with --scores";
    return std::nullopt;
  }
  if (o.scores && (playing || o.verifyFile)) {
    error = "--scores takes no other option but --last";
    return std::nullopt;
  }
  std::string chosen;  // the frontend's choice as the command line said it, for a second one
  for (const auto& [spec, value] : given) {
    if (spec->chooses == nullptr) continue;
    const bool named = *spec->chooses == '\0';  // --frontend=NAME
    // From here on --frontend=window and --window are the same choice by name; `spelled` keeps the
    // user's own form for the messages.
    const std::string name = named ? value : spec->chooses;
    const std::string spelled = named ? "--frontend=" + platform::quoted(value) : dashed(*spec);
    // Judges just the choices that were given. The default, "terminal", is not looked up, so a
    // caller whose build lacks it must test `frontend` itself, as the node program does.
    if (std::find(frontends.begin(), frontends.end(), name) == frontends.end()) {
      error =
          named ? "--frontend takes " + listed(frontends) + ", not " + platform::quoted(value)
                : spelled + ": this build has no " + name + " frontend, only " + listed(frontends);
      return std::nullopt;
    }
    // o.frontend starts as "terminal", so it is a former choice only once `chosen` is set. Naming
    // the same frontend twice is allowed: --window --frontend=window passes, --window --headless
    // does not.
    if (!chosen.empty() && name != o.frontend) {
      error = chosen + " and " + spelled + " exclude each other";
      return std::nullopt;
    }
    o.frontend = name;
    chosen = spelled;
  }
  // Comes after the loop, when the choice is final. The message says "--headless" even where
  // --frontend=headless was typed.
  if (o.frontend == "headless" && !o.playFile) {
    error = choosing("headless") + " needs --play FILE";
    return std::nullopt;
  }
  if (o.exportFile) {
    // A capture is made headless at full speed, whatever the command line says of showing it.
    if (!o.playFile) {
      error = "--export goes with --play FILE";
      return std::nullopt;
    }
    // Any explicit choice is refused, --headless too, so with --export the frontend stays at its
    // default, "terminal".
    if (!chosen.empty()) {
      error = "--export and " + chosen + " exclude each other";
      return std::nullopt;
    }
    if (o.speed) {
      error = "--speed does not go with --export: a capture keeps the recording's pace";
      return std::nullopt;
    }
  }
  // Needs the final frontend, so it cannot be done during the scan: --fullscreen may come before
  // --window. As an export leaves the frontend at "terminal", its options are matched by the word
  // "export" instead. With --export, --aspect passes and --fullscreen is refused; without it,
  // --from is refused.
  for (const auto& [spec, value] : given) {
    if (!spec->goesWith.empty() && !goesWith(*spec, o.frontend) &&
        !(o.exportFile && goesWith(*spec, "export"))) {
      error = goesWithText(*spec);
      return std::nullopt;
    }
  }
  if (o.playFile && o.recordFile) {
    error = "--play and --record exclude each other";
    return std::nullopt;
  }
  // Refused rather than settled by order, as the two flags are stored apart and neither clears the
  // other.
  if (o.mute && o.sound) {
    error = "--mute and --sound exclude each other";
    return std::nullopt;
  }
  if (o.modernKeys && o.playFile) {
    error = "--modern-keys does not go with --play: a replay plays with its recording's keys";
    return std::nullopt;
  }
  if (o.at && !o.playFile) {
    error = "--at goes with --play FILE";
    return std::nullopt;
  }
  // Either file that could be overwritten is enough; with neither, there is nothing for --force to
  // act on.
  if (o.force && !o.recordFile && !o.exportFile) {
    error = "--force goes with --record FILE or --export OUT";
    return std::nullopt;
  }
  if (o.follow && !o.playFile) {
    error = "--follow goes with --play FILE";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
