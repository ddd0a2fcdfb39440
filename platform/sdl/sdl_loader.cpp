// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the SDL module: it is opened on first use, and its drivers and window are
// handed out from it.
#include "platform/sdl/sdl_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/shared/module_file.h"
#include "platform/shared/quoted_text.h"

namespace platform {
namespace sdl_module {
namespace {

// The module is opened once per run.
struct Module {
  const Factories* factories = nullptr;
  std::string error;
};

const Module& module() {
  static const Module loaded = [] {
    // The first candidate that is there and loads; else the first failure, or where it was looked
    // for.
    Module m;
    std::string lookedIn;
    for (const std::string& path : moduleCandidates()) {
      if (path.find('/') != std::string::npos && access(path.c_str(), F_OK) != 0) {
        lookedIn += (lookedIn.empty() ? "" : " or ") + platform::quoted(path);
        continue;
      }
      std::string error;
      m.factories = load(path, error);
      if (m.factories != nullptr) {
        m.error.clear();
        return m;
      }
      if (m.error.empty()) m.error = error;
    }
    if (m.error.empty()) m.error = "no " + lookedIn;
    return m;
  }();
  return loaded;
}

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  if (path.find('/') != std::string::npos && !checkModuleFile(path, error)) return nullptr;
  // Every symbol is bound now, so that a module that does not fit this program fails here rather
  // than in the middle of a game.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = loadFailure(path, dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntryName));
  const Factories* factories = entry != nullptr ? entry() : nullptr;
  if (factories == nullptr || factories->interfaceVersion != kInterfaceVersion) {
    error = platform::quoted(path) + " is not this program's SDL module";
    dlclose(handle);
    return nullptr;
  }
  // Never closed: SDL leaves threads and exit handlers behind that run the module's code.
  return factories;
}

std::vector<std::string> moduleCandidates() {
  return platform::moduleCandidates(kFileName);
}

std::unique_ptr<ToneOutput> openTones(std::string& error) {
  const Module& m = module();
  if (m.factories == nullptr) {
    error = m.error;
    return nullptr;
  }
  return m.factories->openTones(error);
}

std::unique_ptr<GamepadInput> openGamepads(std::string& error) {
  const Module& m = module();
  if (m.factories == nullptr) {
    error = m.error;
    return nullptr;
  }
  return m.factories->openGamepads(error);
}

const Factories* opened(std::string& error) {
  const Module& m = module();
  if (m.factories == nullptr) error = m.error;
  return m.factories;
}

}  // namespace sdl_module
}  // namespace platform
