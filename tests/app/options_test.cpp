// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: what it accepts in each of its forms, and the one line it gives for what it
// refuses.
#include "app/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace app {
namespace {

using Args = std::vector<std::string>;

// Feeds argument lists to parseOptions and checks either the options that come out or the exact
// refusal. Accepted lines carry a predicate over the result, refused ones the full text of their
// message, so a reworded message needs its row changed too. The frontends are passed in as a list,
// which lets one build stand in for another with fewer of them. The remaining tests compare the
// help, the manual page and the README with the option table, so that an option cannot be added
// without being documented.
const std::vector<std::string> kEveryFrontend = {"headless", "terminal", "window"};

// One accepted command line, without the program's name. The predicate looks only at the fields
// its row is about, so a new field in Options does not disturb the other rows.
struct Good {
  Args args;
  std::function<bool(const Options&)> holds;
};

TEST(OptionsTest, AcceptsEveryFormOfTheOptions) {
  // Both ends of the speed range are accepted. An option that requires an argument takes the next
  // word whatever it looks like, so --play reads a file named --odd-name. --help is let through
  // beside --verify, which otherwise takes no other option.
  const std::vector<Good> good = {
      {{}, [](const Options& o) { return o.frontend == "terminal" && !o.playFile && !o.speed; }},
      {{"--speed", "36.4", "--mute", "--record", "r.txt", "--force"},
       [](const Options& o) {
         // Speed and file are optional values, so each comparison also fails when the option was
         // not set. The double can be compared exactly because the parsed 36.4 and the literal
         // round to the same value.
         return o.speed == 36.4 && o.mute && o.recordFile == "r.txt" && o.force;
       }},
      {{"--speed=5"}, [](const Options& o) { return o.speed == 5.0; }},
      {{"--speed", "0.001"}, [](const Options& o) { return o.speed == 0.001; }},
      {{"--speed", "1000000000"}, [](const Options& o) { return o.speed == 1e9; }},
      {{"--play", "r.txt", "--headless"},
       [](const Options& o) { return o.playFile == "r.txt" && o.frontend == "headless"; }},
      {{"--play=r.txt", "--headless"}, [](const Options& o) { return o.playFile == "r.txt"; }},
      {{"--play", "--odd-name"}, [](const Options& o) { return o.playFile == "--odd-name"; }},
      {{"--window", "--aspect", "square", "--scale", "integer", "--fullscreen"},
       [](const Options& o) { return o.squarePixels && o.integerScale && o.fullscreen; }},
      {{"--window", "--aspect=4:3", "--scale=sharp"},
       [](const Options& o) { return !o.squarePixels && !o.integerScale; }},
      // --frontend, and its aliases naming the same frontend again.
      {{"--frontend=window", "--fullscreen"},
       [](const Options& o) { return o.frontend == "window" && o.fullscreen; }},
      {{"--frontend", "terminal"}, [](const Options& o) { return o.frontend == "terminal"; }},
      {{"--frontend=headless", "--play", "r.txt"},
       [](const Options& o) { return o.frontend == "headless" && o.playFile == "r.txt"; }},
      {{"--window", "--frontend=window"}, [](const Options& o) { return o.frontend == "window"; }},
      {{"--fron=window", "--asp=square"},
       [](const Options& o) { return o.frontend == "window" && o.squarePixels; }},
      // Unambiguous abbreviations, as getopt_long takes them.
      {{"--win", "--full", "--sp", "9", "--mu"},
       [](const Options& o) {
         // Each abbreviation is long enough to fit one option only: --f would fit five, and --m
         // both --mute and --modern-keys.
         return o.frontend == "window" && o.fullscreen && o.speed == 9.0 && o.mute;
       }},
      {{"--hel"}, [](const Options& o) { return o.help; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--version"}, [](const Options& o) { return o.version; }},
      {{"--verify", "r.txt"}, [](const Options& o) { return o.verifyFile == "r.txt"; }},
      {{"--link", "r.txt"}, [](const Options& o) { return o.linkFile == "r.txt" && !o.page; }},
      {{"--link=r.txt", "--page", "https://example.org/p/"},
       [](const Options& o) {
         // The page is kept apart from the file, and the row before shows it stays unset when not
         // given, so a caller can tell the two cases apart.
         return o.linkFile == "r.txt" && o.page == "https://example.org/p/";
       }},
      {{"--verify=r.txt", "--help"}, [](const Options& o) { return o.verifyFile && o.help; }},
      {{"--mute", "--"}, [](const Options& o) { return o.mute; }},
      {{"--modern-keys", "--record", "r.txt"},
       [](const Options& o) { return o.modernKeys && o.recordFile == "r.txt"; }},
      {{"--mo", "--window"},
       [](const Options& o) { return o.modernKeys && o.frontend == "window"; }},
      {{"--window"}, [](const Options& o) { return !o.modernKeys; }},
  };
  for (const Good& g : good) {
    std::string error;
    const auto o = parseOptions(g.args, kEveryFrontend, error);
    const std::string line = ::testing::PrintToString(g.args);
    // Stops here on a refusal, since the predicate below dereferences the result. The message
    // shows the arguments and the error, as the rows have no names.
    ASSERT_TRUE(o) << line << ": " << error;
    EXPECT_TRUE(g.holds(*o)) << line;
  }
}

TEST(OptionsTest, RefusesBadCommandLinesWithOneQuotedLine) {
  // Shared start of the --speed refusals; each row adds its argument in quotes. The accepted form
  // is narrower than what strtod reads: no blanks, plus sign, hexadecimal, infinity or NaN, and
  // digits on both sides of a point. The bounds are tried from just outside, with 0.0009 and
  // 1000000000.5.
  const std::string speedRange = "--speed takes a number from 0.001 to 1000000000, not ";
  // Arguments are quoted with their control bytes spelled out, ESC as \x1B and a newline as \x0A,
  // so that an argument can neither drive the terminal nor split the message. An ambiguous
  // abbreviation is reported before its argument is considered, as --he=1 shows. When two
  // frontends clash, they are named in the order typed. --headless and --frontend=headless share
  // the same refusal for a missing --play, which is why the message names the alias for both.
  // Repeating a frontend is no clash; only different ones exclude each other.
  const std::vector<std::pair<Args, std::string>> bad = {
      {{"--bogus"}, "unrecognized option '--bogus' (slivo --help lists the options)"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1' (slivo --help lists the options)"},
      {{"-x"}, "invalid option -- 'x' (slivo --help lists the options)"},
      {{"-hx"}, "invalid option -- 'x' (slivo --help lists the options)"},
      {{"--f"},
       "option '--f' is ambiguous; possibilities: '--frontend' '--fullscreen' '--force' "
       "'--follow' '--from'"},
      {{"--he=1"}, "option '--he' is ambiguous; possibilities: '--headless' '--help'"},
      {{"--mute=yes"}, "option '--mute' doesn't allow an argument"},
      {{"--speed"}, "option '--speed' requires an argument"},
      {{"--play"}, "option '--play' requires an argument"},
      {{"--verify"}, "option '--verify' requires an argument"},
      {{"--speed", "0"}, speedRange + "'0'"},
      {{"--speed", "-3"}, speedRange + "'-3'"},
      {{"--speed", "fast"}, speedRange + "'fast'"},
      {{"--speed", "nan"}, speedRange + "'nan'"},
      {{"--speed", "inf"}, speedRange + "'inf'"},
      {{"--speed", "0.0009"}, speedRange + "'0.0009'"},
      {{"--speed", "2e9"}, speedRange + "'2e9'"},
      {{"--speed", "1000000000.5"}, speedRange + "'1000000000.5'"},
      {{"--speed", " 5"}, speedRange + "' 5'"},
      {{"--speed", "5 "}, speedRange + "'5 '"},
      {{"--speed", "+5"}, speedRange + "'+5'"},
      {{"--speed", "0x10"}, speedRange + "'0x10'"},
      {{"--speed", ".5"}, speedRange + "'.5'"},
      {{"--speed", "5."}, speedRange + "'5.'"},
      {{"--speed="}, speedRange + "''"},
      {{"--speed", "1\x1b[2J\x1b]0;X\a"}, speedRange + "'1\\x1B[2J\\x1B]0;X\\x07'"},
      {{"--bo\x1b[31mgus"},
       "unrecognized option '--bo\\x1B[31mgus' (slivo --help lists the options)"},
      {{"--aspect", "wide"}, "--aspect takes 4:3 or square, not 'wide'"},
      {{"--aspect", "a\nb"}, "--aspect takes 4:3 or square, not 'a\\x0Ab'"},
      {{"--scale", "x"}, "--scale takes sharp or integer, not 'x'"},
      {{"--scale", "smooth"}, "--scale takes sharp or integer, not 'smooth'"},
      {{"--frontend=bogus"}, "--frontend takes headless, terminal or window, not 'bogus'"},
      {{"--frontend", "a\x1b[2J"},
       "--frontend takes headless, terminal or window, not 'a\\x1B[2J'"},
      {{"--frontend="}, "--frontend takes headless, terminal or window, not ''"},
      {{"--frontend=Window"}, "--frontend takes headless, terminal or window, not 'Window'"},
      // Options of one frontend with another.
      {{"--fullscreen"}, "--fullscreen goes with --window"},
      {{"--aspect", "square"}, "--aspect goes with --window or --export OUT"},
      {{"--frontend=terminal", "--scale=integer"}, "--scale goes with --window"},
      {{"--play", "a", "--headless", "--aspect=4:3"},
       "--aspect goes with --window or --export OUT"},
      {{"--play", "a", "--frontend=headless", "--fullscreen"}, "--fullscreen goes with --window"},
      {{"--frontend=terminal", "--window"},
       "--frontend='terminal' and --window exclude each other"},
      {{"--window", "--frontend=terminal"},
       "--window and --frontend='terminal' exclude each other"},
      {{"--frontend=headless"}, "--headless needs --play FILE"},
      {{"game.txt"}, "extra operand 'game.txt' (slivo takes options only)"},
      {{"--mute", "--", "--sound"}, "extra operand '--sound' (slivo takes options only)"},
      {{"--headless"}, "--headless needs --play FILE"},
      {{"--play", "a", "--record", "b"}, "--play and --record exclude each other"},
      {{"--mute", "--sound"}, "--mute and --sound exclude each other"},
      {{"--force"}, "--force goes with --record FILE or --export OUT"},
      {{"--follow"}, "--follow goes with --play FILE"},
      {{"--follow", "--record", "f"}, "--follow goes with --play FILE"},
      {{"--export", "a.png"}, "--export goes with --play FILE"},
      {{"--play", "a", "--window", "--export", "a.png"},
       "--export and --window exclude each other"},
      {{"--play", "a", "--export", "a.gif", "--speed", "2"},
       "--speed does not go with --export: a capture keeps the recording's pace"},
      {{"--play", "a", "--export", "a.png", "--at", "-1"},
       "--at takes a frame, [H:]MM:SS[.s], gameover:N or end, not '-1'"},
      {{"--play", "a", "--export", "a.gif", "--to", "1e3"},
       "--to takes a frame, [H:]MM:SS[.s], gameover:N or end, not '1e3'"},
      {{"--play", "a", "--export", "a.png", "--size", "960"},
       "--size takes WIDTHxHEIGHT, each from 16 to 8192, not '960'"},
      {{"--play", "a", "--export", "a.png", "--size", "8x8"},
       "--size takes WIDTHxHEIGHT, each from 16 to 8192, not '8x8'"},
      {{"--play", "a", "--headless", "--window"}, "--headless and --window exclude each other"},
      {{"--verify", "a", "--mute"}, "--verify FILE takes no other option"},
      {{"--play", "a", "--verify", "b"}, "--verify FILE takes no other option"},
      {{"--verify", "a", "--modern-keys"}, "--verify FILE takes no other option"},
      {{"--page", "https://example.org/"}, "--page goes with --link FILE"},
      {{"--play", "a", "--page", "https://example.org/"}, "--page goes with --link FILE"},
      {{"--link", "a", "--headless"}, "--link FILE takes no other option but --page"},
      {{"--link", "a", "--play", "b"}, "--link FILE takes no other option but --page"},
      {{"--link", "a", "--verify", "b"}, "--link FILE takes no other option but --page"},
      {{"--link", "a", "--scores"}, "--link FILE takes no other option but --page"},
      {{"--play", "a", "--modern-keys"},
       "--modern-keys does not go with --play: a replay plays with its recording's keys"},
      {{"--modern-keys=yes"}, "option '--modern-keys' doesn't allow an argument"},
  };
  for (const auto& [args, expected] : bad) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, kEveryFrontend, error)) << ::testing::PrintToString(args);
    // The whole message is compared, not its start, so punctuation and the list of choices count
    // as well.
    EXPECT_EQ(error, expected) << ::testing::PrintToString(args);
  }
}

TEST(OptionsTest, TakesOnlyTheFrontendsOfThisBuild) {
  // A build without a window, to show that the accepted names come from this list and not from a
  // fixed one.
  const std::vector<std::string> noWindow = {"headless", "terminal"};
  // The alias is still recognized and says what the build lacks, while --frontend just leaves the
  // name out of its choices. With two names left, the list reads "headless or terminal", without a
  // comma.
  const std::vector<std::pair<Args, std::string>> bad = {
      {{"--window"}, "--window: this build has no window frontend, only headless or terminal"},
      {{"--frontend=window"}, "--frontend takes headless or terminal, not 'window'"},
  };
  for (const auto& [args, expected] : bad) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, noWindow, error)) << ::testing::PrintToString(args);
    EXPECT_EQ(error, expected) << ::testing::PrintToString(args);
  }
  std::string error;
  // A shorter list must not disturb the frontends it still holds.
  const auto o = parseOptions({"--frontend=terminal"}, noWindow, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->frontend, "terminal");
}

TEST(OptionsTest, EachCallStartsAfresh) {
  // getopt keeps its place between calls: a refusal half way through a cluster must not leak
  // into the next command line.
  std::string error;
  // In the cluster -hx the h is accepted and the x refused, so scanning stops inside the first
  // word with --mute never reached.
  EXPECT_FALSE(parseOptions({"-hx", "--mute"}, kEveryFrontend, error));
  const auto o = parseOptions({"--sound"}, kEveryFrontend, error);
  ASSERT_TRUE(o) << error;
  // Neither the h already taken nor the unread --mute may show up here. Sound and mute also
  // exclude each other, so a leaked --mute would turn this line into a refusal.
  EXPECT_TRUE(o->sound && !o->mute && !o->help);
}

TEST(OptionsTest, HelpListsEveryOptionWithItsValuesAndTheHomePage) {
  const std::string help = usageText();
  // Fragments rather than the whole text, so the layout can change freely. The ones such as "3
  // when" and "128+N" belong to the list of exit statuses.
  for (const char* part : {"--frontend=NAME", "--window",      "--fullscreen",
                           "--aspect=SHAPE",  "4:3",           "square",
                           "--scale=HOW",     "sharp",         "integer",
                           "--speed=N",       "--mute",        "--sound",
                           "--record=FILE",   "--force",       "--play=FILE",
                           "--headless",      "--verify=FILE", "-h, --help",
                           "--version",       "Report bugs",   "0 when",
                           "2 for",           "3 when",        "4 when",
                           "128+N",           "--modern-keys", "Left, Down, Right arrows"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The macro is a string literal joined to its neighbours by the compiler. The address must stand
  // in angle brackets at the end of a line.
  EXPECT_NE(help.find("<" SLIVO_HOMEPAGE ">\n"), std::string::npos);
}

// Takes a path relative to the source tree. A missing file reads as empty, so section finds
// nothing in it and the test stops at its assertion with the file's name.
std::string sourceFile(const std::string& path) {
  std::ifstream in(std::string(SLIVO_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The part of `text` from the line `heading` to the next line starting with `next`.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
  // The newlines around the heading make it match a whole line only, never the same words inside a
  // sentence. They also mean that a heading on the very first line is not found.
  const std::size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  // The search begins after the heading's own line. Otherwise ".SH " would match ".SH OPTIONS"
  // itself and the section would come out empty. For that heading of 11 characters, it starts 13
  // past the newline before it.
  const std::size_t end = text.find("\n" + next, start + heading.size() + 2);
  // A section with no heading after it runs to the end of the text. The leading newline is kept.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(OptionsTest, TheManualPageHasAnEntryForExactlyTheOptionsOfTheTable) {
  // Read from the template in the source tree, so the test does not depend on the page having been
  // built or installed.
  const std::string options = section(sourceFile("data/slivo.6.in"), ".SH OPTIONS", ".SH ");
  ASSERT_FALSE(options.empty()) << "no OPTIONS section in data/slivo.6.in";
  // An entry is a .TP line, then the line that names its option: .B \-\-name, .BI "\-\-name X"...
  std::set<std::string> entries;
  // Hyphens inside a name are written \- as well.
  const std::regex entry(R"(\n\.TP\n\.B[IR]* "?\\-\\-([a-z](?:[a-z]|\\-)*))");
  // Both the text and the pattern must outlive the iterators, which refer to them; that is why
  // they are named variables. A default-constructed iterator marks the end.
  for (std::sregex_iterator i(options.begin(), options.end(), entry), end; i != end; ++i) {
    // The manual writes its hyphens escaped, so modern\-keys is captured and becomes modern-keys,
    // the form optionNames gives. The capture ends at the first character that cannot belong to a
    // name, such as a space before the argument.
    entries.insert(std::regex_replace((*i)[1].str(), std::regex(R"(\\-)"), "-"));
  }
  const std::vector<std::string> names = optionNames();
  // Equality works in both directions: an option without an entry fails, and so does an entry for
  // an option that is gone. Order and repeated entries do not matter.
  EXPECT_EQ(entries, std::set<std::string>(names.begin(), names.end()));
}

TEST(OptionsTest, TheReadmesCommandLineMentionsEveryOption) {
  // The section ends at the next heading of the same level; deeper ones starting with ### do not
  // match "## " and stay inside it.
  const std::string commandLine = section(sourceFile("README.md"), "## Command line", "## ");
  ASSERT_FALSE(commandLine.empty()) << "no Command line section in README.md";
  for (const std::string& name : optionNames()) {
    // The word boundary stops a longer word that merely begins with the name from counting as a
    // mention. Unlike the manual page, the README is checked in one direction only: names it
    // mentions beyond the table pass unnoticed.
    EXPECT_TRUE(std::regex_search(commandLine, std::regex("--" + name + "\\b"))) << name;
  }
}

TEST(OptionsTest, VersionHasTheNoticesThenWhatWasBuiltIn) {
  // The version and the list of what was built in are given by the test, so the result does not
  // depend on the build. The second text follows a blank line unchanged and brings its own final
  // newline.
  EXPECT_EQ(versionText("1.2.3", "frontends: headless\n"),
            "slivo 1.2.3\n"
            "Copyright (C) 2026 the Slivo developers\n"
            "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n"
            "\n"
            "frontends: headless\n");
}

}  // namespace
}  // namespace app
