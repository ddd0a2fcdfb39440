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
    m.factories = static_cast<const Factories*>(findModule(
        kFileName,
        [](const std::string& path, std::string& error) -> const void* {
          return load(path, error);
        },
        m.error));
    return m;
  }();
  return loaded;
}

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  const OpenedModule opened = openModule(path, kEntryName, error);
  if (opened.handle == nullptr) return nullptr;
  void* handle = opened.handle;
  auto entry = reinterpret_cast<Entry>(opened.entry);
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
