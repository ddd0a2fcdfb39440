// SPDX-License-Identifier: GPL-2.0-or-later
// When the window reads the compose table only after its first picture: where the X library's own
// input method is the one that composes, and nothing else may compose in its place.
#include "platform/window/window_compose.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace platform::window {
namespace {

// Sets (or, without a value, unsets) a variable for the scope, and puts it back.
class Variable {
 public:
  // The old value is copied into a string before the change, because setenv may invalidate what
  // getenv returned. An empty string sets the variable to empty; only nullopt unsets it.
  Variable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) before_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Objects are destroyed in reverse order, so nested ones for the same variable unwind to the
  // outermost value.
  ~Variable() { before_ ? setenv(name_, before_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // No value means the variable was unset, which is not the same as set to empty.
  std::optional<std::string> before_;
};

TEST(ComposesLater, OnlyWhereTheXLibrarysOwnInputMethodComposes) {
  // A writable array, since mkdtemp replaces the X's in place.
  char folder[] = "/tmp/slivo-compose-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string withIbus = std::string(folder) + "/with";
  const std::string without = std::string(folder) + "/without";
  ASSERT_EQ(mkdir(withIbus.c_str(), 0700), 0);
  // mkdir makes one level at a time, so each parent comes first.
  ASSERT_EQ(mkdir((withIbus + "/ibus").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((withIbus + "/ibus/bus").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(without.c_str(), 0700), 0);

  struct Case {
    const char* what;
    bool x11;
    std::optional<std::string> modifiers;
    std::optional<std::string> imModule;
    std::optional<std::string> ibusAddress;
    std::string config;
    bool expected;
  };
  // Each row differs from the first in a single field, so a failure names the setting that caused
  // it.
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
    const Variable modifiers("XMODIFIERS", std::nullopt);
    const Variable imModule("SDL_IM_MODULE", std::nullopt);
    const Variable ibusAddress("IBUS_ADDRESS", std::nullopt);
    const Variable config("XDG_CONFIG_HOME", without);
    // Under the first row's conditions the answer must be true; if it is not, the rows that expect
    // true cannot hold in this build. The braces restore the environment before the loop.
    if (!composesLater(true)) GTEST_SKIP() << "built without X11's own input method code";
  }
  for (const Case& c : cases) {
    // All four are set or unset for every row, so the input method settings of whoever runs the
    // test cannot change the answer.
    const Variable modifiers("XMODIFIERS", c.modifiers);
    const Variable imModule("SDL_IM_MODULE", c.imModule);
    const Variable ibusAddress("IBUS_ADDRESS", c.ibusAddress);
    const Variable config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(composesLater(c.x11), c.expected) << c.what;
  }
  // rmdir removes only empty folders, so the innermost goes first.
  rmdir((withIbus + "/ibus/bus").c_str());
  rmdir((withIbus + "/ibus").c_str());
  rmdir(withIbus.c_str());
  rmdir(without.c_str());
  rmdir(folder);
}

TEST(SdlWithoutInputMethod, NamesNoInputMethodWhileItLivesAndPutsXmodifiersBack) {
  // Starting unset shows that the variable is unset again afterwards, not left empty.
  for (const std::optional<std::string>& before :
       {std::optional<std::string>{}, std::optional<std::string>{"@im=none"}}) {
    const Variable variable("XMODIFIERS", before);
    {
      // Its scope ends before the variable is read again, so the destructor has already run by
      // then.
      const SdlWithoutInputMethod without(true);
      const char* during = std::getenv("XMODIFIERS");
      ASSERT_NE(during, nullptr);
      // rfind from position 0 can match only at the start, which makes it a prefix test.
      EXPECT_EQ(std::string(during).rfind("@im=", 0), 0u) << during;
      EXPECT_NE(std::string(during), "@im=none");
    }
    const char* after = std::getenv("XMODIFIERS");
    EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, before);
  }
  const Variable variable("XMODIFIERS", "@im=none");
  {
    // With false, the object must leave the variable alone even while it lives.
    const SdlWithoutInputMethod untouched(false);
    EXPECT_STREQ(std::getenv("XMODIFIERS"), "@im=none");
  }
}

}  // namespace
}  // namespace platform::window
