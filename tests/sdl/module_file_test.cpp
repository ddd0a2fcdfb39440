// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the look at the SDL module's file before it is opened: the built module passes, and a
// copy of it cut short anywhere, an empty file or garbage is refused in one line, by the loader
// too, before the dynamic loader maps it.
#include "platform/shared/module_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/sdl_loader.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<char> moduleBytes() {
  std::ifstream file(SLIVO_SDL_MODULE_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A path in the test's own folder, removed with all in it as the test program ends.
std::string tempPath(const std::string& name) {
  static const slivo_test::TempFolder folder("slivo_module_");
  return folder / name;
}

std::string writeFile(const std::string& name, const std::vector<char>& bytes) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(ModuleFile, RefusesAFileCutShortOrNotAModule) {
  const std::vector<char> module = moduleBytes();
  ASSERT_GT(module.size(), 20000u);
  std::vector<char> garbage(8192);
  std::mt19937 random(7);
  for (char& byte : garbage)
    byte = static_cast<char>(random());
  std::vector<char> elfGarbage = garbage;  // the magic, and nonsense after it
  std::copy(module.begin(), module.begin() + 16, elfGarbage.begin());
  auto cut = [&](std::size_t length) {
    return std::vector<char>(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(length));
  };
  struct Case {
    const char* name;
    std::vector<char> bytes;
    bool good;
  };
  const Case cases[] = {
      {"whole", module, true},
      {"empty", {}, false},
      {"garbage", garbage, false},
      {"elf-garbage", elfGarbage, false},
      {"cut-16", cut(16), false},
      {"cut-64", cut(64), false},
      {"cut-200", cut(200), false},
      {"cut-5000", cut(5000), false},
      {"cut-half", cut(module.size() / 2), false},
      {"cut-one-byte", cut(module.size() - 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile(c.name, c.bytes);
    std::string error;
    EXPECT_EQ(platform::checkModuleFile(path, error), c.good) << error;
    if (!c.good) {
      EXPECT_EQ(error.rfind("'" + path + "' ", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      // The loader refuses it the same way, never handing it to the dynamic loader.
      std::string loadError;
      EXPECT_EQ(platform::sdl_module::load(path, loadError), nullptr);
      EXPECT_EQ(loadError, error);
    }
    unlink(path.c_str());
  }
  std::string error;
  EXPECT_FALSE(platform::checkModuleFile(tempPath("slivo_none.so"), error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The dynamic loader's complaint names the path as it was given: in the message it is quoted like
// any outside text, and nothing else in it reaches the terminal raw either.
TEST(ModuleFile, QuotesThePathInTheLoadersComplaint) {
  const std::string path = "/opt/\x1b]0;owned\a/slivo_sdl.so";
  const struct {
    const char* complaint;
    std::string wanted;
  } cases[] = {
      {nullptr, "'/opt/\\x1B]0;owned\\x07/slivo_sdl.so': cannot be opened"},
      {"/opt/\x1b]0;owned\a/slivo_sdl.so: cannot open shared object file: No such file",
       "'/opt/\\x1B]0;owned\\x07/slivo_sdl.so': cannot open shared object file: No such file"},
      {"libfoo.so.1: needed by /opt/\x1b]0;owned\a/slivo_sdl.so, not found\x1b",
       "libfoo.so.1: needed by '/opt/\\x1B]0;owned\\x07/slivo_sdl.so', not found\\x1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(platform::loadFailure(path, c.complaint), c.wanted);
  }
}

}  // namespace
