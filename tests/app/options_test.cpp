// The command line: what it accepts and the one line it gives for what it refuses.
#include "app/options.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(OptionsTest, AcceptsTheDocumentedOptions) {
  std::string error;
  auto o = parseOptions({"--speed", "36.4", "--mute", "--record", "r.txt", "--force"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->speed, 36.4);
  EXPECT_TRUE(o->mute);
  EXPECT_EQ(o->recordFile, "r.txt");
  o = parseOptions({"--play", "r.txt", "--headless"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  o = parseOptions({"--window", "--aspect", "square", "--scale", "integer", "--fullscreen"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->squarePixels && o->integerScale && o->fullscreen);
  o = parseOptions({}, error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->window || o->headless || o->playFile || o->speed);
}

TEST(OptionsTest, RefusesBadCommandLinesWithOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--speed"},
      {"--speed", "0"},
      {"--speed", "-3"},
      {"--speed", "fast"},
      {"--speed", "nan"},
      {"--speed", "0.0009"},
      {"--speed", "2e9"},
      {"--headless"},
      {"--play"},
      {"--aspect", "wide"},
      {"--scale", "x"},
      {"--play", "a", "--record", "b"},
      {"--mute", "--sound"},
      {"--force"},
      {"--play", "a", "--headless", "--window"},
      {"game.txt"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace app
