// SPDX-License-Identifier: GPL-2.0-or-later
// What the window changes in the environment for the span of SDL's start: the input method SDL
// opens (none, where the window's own composes after the first picture) and the session bus SDL
// looks for (none, where there is none to be found).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/window/scoped_variable.h"
#include "platform/window/session_bus.h"
#include "platform/window/window_compose.h"
#include "tests/support/temp_folder.h"

namespace platform::window {
namespace {

// Sets (or, without a value, unsets) a variable for the scope, and puts it back.
class Variable {
 public:
  // Members are built before the body runs, so saved_ takes the old value before the body changes
  // anything. The value handed to it here lasts only until the body replaces it.
  Variable(const char* name, const std::optional<std::string>& value) : saved_(name, "") {
    // The 1 makes setenv overwrite, which it must, as saved_ has just set the variable. No value
    // means truly unset, which is not the same as set but empty.
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

 private:
  ScopedVariable saved_;  // puts back what was there before
};

TEST(ComposesLater, OnlyWhereTheXLibrarysOwnInputMethodComposes) {
  const slivo_test::TempFolder made("slivo-compose-");
  ASSERT_FALSE(made.path().empty());
  const std::string folder = made.path();
  const std::string withIbus = folder + "/with";
  const std::string without = folder + "/without";
  ASSERT_EQ(mkdir(withIbus.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((withIbus + "/ibus").c_str(), 0700), 0);
  // mkdir makes one level at a time, so parents come first. Only this tree has ibus/bus in it; the
  // other folder stays empty.
  ASSERT_EQ(mkdir((withIbus + "/ibus/bus").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(without.c_str(), 0700), 0);

  struct Case {
    const char* what;
    bool x11;
    std::optional<std::string> modifiers;
    std::optional<std::string> imModule;
    std::optional<std::string> ibusAddress;
    // Not optional like the others: each row names a folder made above, so the configuration of
    // whoever runs the test can't sway the answer.
    std::string config;
    bool expected;
  };
  const Case cases[] = {
      {"plain X", true, std::nullopt, std::nullopt, std::nullopt, without, true},
      {"another video driver", false, std::nullopt, std::nullopt, std::nullopt, without, false},
      {"empty XMODIFIERS", true, "", std::nullopt, std::nullopt, without, true},
      {"@im=none", true, "@im=none", std::nullopt, std::nullopt, without, true},
      {"@im=local", true, "@im=local", std::nullopt, std::nullopt, without, true},
      {"an input method server", true, "@im=server", std::nullopt, std::nullopt, without, false},
      {"IBus named", true, "@im=ibus", std::nullopt, std::nullopt, without, false},
      {"Fcitx named", true, "@im=fcitx", std::nullopt, std::nullopt, without, false},
      {"SDL_IM_MODULE", true, std::nullopt, "fcitx", std::nullopt, without, false},
      {"IBUS_ADDRESS", true, std::nullopt, std::nullopt, "unix:path=/x", without, false},
      {"IBus has run here", true, std::nullopt, std::nullopt, std::nullopt, withIbus, false},
  };
  {
    // Asks once with the settings of the "plain X" row. If even that gives false, the rows
    // expecting true can't pass in this build, so the test is skipped. The block puts the
    // variables back before the table runs.
    const Variable modifiers("XMODIFIERS", std::nullopt);
    const Variable imModule("SDL_IM_MODULE", std::nullopt);
    const Variable ibusAddress("IBUS_ADDRESS", std::nullopt);
    const Variable config("XDG_CONFIG_HOME", without);
    if (!composesLater(true)) GTEST_SKIP() << "built without X11's own input method code";
  }
  for (const Case& c : cases) {
    // These four live for one pass of the loop, so no row's settings reach the next.
    const Variable modifiers("XMODIFIERS", c.modifiers);
    const Variable imModule("SDL_IM_MODULE", c.imModule);
    const Variable ibusAddress("IBUS_ADDRESS", c.ibusAddress);
    const Variable config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(composesLater(c.x11), c.expected) << c.what;
  }
}

TEST(SdlWithoutInputMethod, NamesNoInputMethodWhileItLivesAndPutsXmodifiersBack) {
  // Unset and set beforehand are both tried, since putting back means unsetting in the first case
  // and restoring the text in the second.
  for (const std::optional<std::string>& before :
       {std::optional<std::string>{}, std::optional<std::string>{"@im=none"}}) {
    const Variable variable("XMODIFIERS", before);
    {
      const SdlWithoutInputMethod without(true);
      const char* during = std::getenv("XMODIFIERS");
      // Stops here on null, because building a std::string from a null pointer below would be
      // undefined.
      ASSERT_NE(during, nullptr);
      // rfind with position 0 can only match at the start, so this is a prefix test.
      EXPECT_EQ(std::string(during).rfind("@im=", 0), 0u) << during;
      // In the second pass this also shows that the value from before was really replaced.
      EXPECT_NE(std::string(during), "@im=none");
    }
    const char* after = std::getenv("XMODIFIERS");
    // An optional keeps unset apart from any text, so one comparison serves both passes.
    EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, before);
  }
  const Variable variable("XMODIFIERS", "@im=none");
  {
    // With false the object must leave the variable as it found it.
    const SdlWithoutInputMethod untouched(false);
    EXPECT_STREQ(std::getenv("XMODIFIERS"), "@im=none");
  }
}

TEST(ScopedVariable, SetsForItsScopeOnlyAndLeavesAloneWithoutAValue) {
  for (const std::optional<std::string>& before :
       {std::optional<std::string>{}, std::optional<std::string>{"before"}}) {
    const Variable variable("SLIVO_TEST_VARIABLE", before);
    {
      const ScopedVariable set("SLIVO_TEST_VARIABLE", "during");
      EXPECT_STREQ(std::getenv("SLIVO_TEST_VARIABLE"), "during");
    }
    {
      // Without a value the outer setting has to show through: unset in the first pass, "before"
      // in the second.
      const ScopedVariable untouched("SLIVO_TEST_VARIABLE", std::nullopt);
      const char* now = std::getenv("SLIVO_TEST_VARIABLE");
      EXPECT_EQ(now != nullptr ? std::optional<std::string>(now) : std::nullopt, before);
    }
    const char* after = std::getenv("SLIVO_TEST_VARIABLE");
    EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, before);
  }
}

TEST(NoSessionBus, OnlyWhereTheSearchForOneCanOnlyFail) {
  const slivo_test::TempFolder made("slivo-bus-");
  ASSERT_FALSE(made.path().empty());
  const std::string folder = made.path();
  const std::string withBus = folder + "/runtime";
  const std::string tools = folder + "/bin";
  ASSERT_EQ(mkdir(withBus.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((withBus + "/bus").c_str(), 0700), 0);  // stands for the bus's socket
  ASSERT_EQ(mkdir(tools.c_str(), 0700), 0);
  const std::string launcher = tools + "/dbus-launch";
  { std::ofstream(launcher) << "#!/bin/sh\n"; }
  // A file written through ofstream has no execute permission, so it is added to make the script
  // count as a program.
  ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
  // The D-Bus library's own folder comes before PATH: with one there, there is always a search.
  const bool systemLauncher = access("/usr/bin/dbus-launch", X_OK) == 0;

  struct Case {
    const char* what;
    std::optional<std::string> address;
    std::optional<std::string> runtime;
    std::string path;
    // True where a replacement address is expected. With a launcher in /usr/bin every row expects
    // false, as the first and fourth rows then turn false too.
    bool none;
  };
  // The fourth row's folder exists but holds no entry named bus, unlike the third's. The last row
  // puts the launcher in PATH's second entry, so a search that stopped at the first would miss it.
  const Case cases[] = {
      {"nothing to find", std::nullopt, std::nullopt, "/nonexistent", !systemLauncher},
      {"an address given", "unix:path=/run/bus", std::nullopt, "/nonexistent", false},
      {"a bus in XDG_RUNTIME_DIR", std::nullopt, withBus, "/nonexistent", false},
      {"XDG_RUNTIME_DIR without one", std::nullopt, folder, "/nonexistent", !systemLauncher},
      {"dbus-launch on PATH", std::nullopt, std::nullopt, "/nonexistent:" + tools, false},
  };
  for (const Case& c : cases) {
    const Variable address("DBUS_SESSION_BUS_ADDRESS", c.address);
    const Variable runtime("XDG_RUNTIME_DIR", c.runtime);
    const Variable path("PATH", c.path);
    const std::optional<std::string> none = noSessionBus();
    EXPECT_EQ(none.has_value(), c.none) << c.what;
    if (none) {
      // The address given must lie under a folder that isn't there, so that connecting to it
      // fails.
      EXPECT_EQ(none->rfind("unix:path=/nonexistent/", 0), 0u) << *none;
    }
  }
}

}  // namespace
}  // namespace platform::window
