// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: what it accepts in each of its forms, and the one line it gives for what it
// refuses.
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace app {
namespace {

using Args = std::vector<std::string>;

struct Good {
  Args args;
  std::function<bool(const Options&)> holds;
};

TEST(OptionsTest, AcceptsEveryFormOfTheOptions) {
  const std::vector<Good> good = {
      {{}, [](const Options& o) { return !o.window && !o.headless && !o.playFile && !o.speed; }},
      {{"--speed", "36.4", "--mute", "--record", "r.txt", "--force"},
       [](const Options& o) {
         return o.speed == 36.4 && o.mute && o.recordFile == "r.txt" && o.force;
       }},
      {{"--speed=5"}, [](const Options& o) { return o.speed == 5.0; }},
      {{"--speed", "0.001"}, [](const Options& o) { return o.speed == 0.001; }},
      {{"--speed", "1000000000"}, [](const Options& o) { return o.speed == 1e9; }},
      {{"--play", "r.txt", "--headless"},
       [](const Options& o) { return o.playFile == "r.txt" && o.headless; }},
      {{"--play=r.txt", "--headless"}, [](const Options& o) { return o.playFile == "r.txt"; }},
      {{"--play", "--odd-name"}, [](const Options& o) { return o.playFile == "--odd-name"; }},
      {{"--window", "--aspect", "square", "--scale", "integer", "--fullscreen"},
       [](const Options& o) { return o.squarePixels && o.integerScale && o.fullscreen; }},
      {{"--aspect=4:3", "--scale=sharp"},
       [](const Options& o) { return !o.squarePixels && !o.integerScale; }},
      {{"--scale", "smooth"}, [](const Options& o) { return !o.integerScale; }},
      // Unambiguous abbreviations, as getopt_long takes them.
      {{"--win", "--full", "--sp", "9", "--mu"},
       [](const Options& o) { return o.window && o.fullscreen && o.speed == 9.0 && o.mute; }},
      {{"--hel"}, [](const Options& o) { return o.help; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--version"}, [](const Options& o) { return o.version; }},
      {{"--verify", "r.txt"}, [](const Options& o) { return o.verifyFile == "r.txt"; }},
      {{"--verify=r.txt", "--help"}, [](const Options& o) { return o.verifyFile && o.help; }},
      {{"--mute", "--"}, [](const Options& o) { return o.mute; }},
      {{"--modern-keys", "--record", "r.txt"},
       [](const Options& o) { return o.modernKeys && o.recordFile == "r.txt"; }},
      {{"--mo", "--window"}, [](const Options& o) { return o.modernKeys && o.window; }},
      {{"--window"}, [](const Options& o) { return !o.modernKeys; }},
  };
  for (const Good& g : good) {
    std::string error;
    const auto o = parseOptions(g.args, error);
    const std::string line = ::testing::PrintToString(g.args);
    ASSERT_TRUE(o) << line << ": " << error;
    EXPECT_TRUE(g.holds(*o)) << line;
  }
}

TEST(OptionsTest, RefusesBadCommandLinesWithOneQuotedLine) {
  const std::string speedRange = "--speed takes a number from 0.001 to 1000000000, not ";
  const std::vector<std::pair<Args, std::string>> bad = {
      {{"--bogus"}, "unrecognized option '--bogus' (slivo --help lists the options)"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1' (slivo --help lists the options)"},
      {{"-x"}, "invalid option -- 'x' (slivo --help lists the options)"},
      {{"-hx"}, "invalid option -- 'x' (slivo --help lists the options)"},
      {{"--f"}, "option '--f' is ambiguous; possibilities: '--force' '--fullscreen'"},
      {{"--he=1"}, "option '--he' is ambiguous; possibilities: '--help' '--headless'"},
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
      {{"game.txt"}, "extra operand 'game.txt' (slivo takes options only)"},
      {{"--mute", "--", "--sound"}, "extra operand '--sound' (slivo takes options only)"},
      {{"--headless"}, "--headless needs --play FILE"},
      {{"--play", "a", "--record", "b"}, "--play and --record exclude each other"},
      {{"--mute", "--sound"}, "--mute and --sound exclude each other"},
      {{"--force"}, "--force goes with --record FILE"},
      {{"--play", "a", "--headless", "--window"}, "--headless and --window exclude each other"},
      {{"--verify", "a", "--mute"}, "--verify FILE takes no other option"},
      {{"--play", "a", "--verify", "b"}, "--verify FILE takes no other option"},
      {{"--verify", "a", "--modern-keys"}, "--verify FILE takes no other option"},
      {{"--play", "a", "--modern-keys"},
       "--modern-keys does not go with --play: a replay plays with its recording's keys"},
      {{"--modern-keys=yes"}, "option '--modern-keys' doesn't allow an argument"},
  };
  for (const auto& [args, expected] : bad) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, error)) << ::testing::PrintToString(args);
    EXPECT_EQ(error, expected) << ::testing::PrintToString(args);
  }
}

TEST(OptionsTest, EachCallStartsAfresh) {
  // getopt keeps its place between calls: a refusal half way through a cluster must not leak
  // into the next command line.
  std::string error;
  EXPECT_FALSE(parseOptions({"-hx", "--mute"}, error));
  const auto o = parseOptions({"--sound"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->sound && !o->mute && !o->help);
}

TEST(OptionsTest, HelpListsEveryOptionWithItsValuesAndTheHomePage) {
  const std::string help = usageText();
  for (const char* part : {"--window",      "--fullscreen",  "--aspect=SHAPE",
                           "4:3",           "square",        "--scale=HOW",
                           "sharp",         "integer",       "--speed=N",
                           "--mute",        "--sound",       "--record=FILE",
                           "--force",       "--play=FILE",   "--headless",
                           "--verify=FILE", "--modern-keys", "Left, Down, Right arrows",
                           "-h, --help",    "--version",     "Report bugs"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_NE(help.find("<" SLIVO_HOMEPAGE ">\n"), std::string::npos);
}

TEST(OptionsTest, VersionHasTheNoticesThenWhatWasBuiltIn) {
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
