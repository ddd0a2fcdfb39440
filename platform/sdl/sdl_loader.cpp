// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the SDL module: it is opened on first use, and its drivers and window are
// handed out from it.
#include "platform/sdl/sdl_loader.h"

#include "platform/shared/module_file.h"

namespace platform {
namespace sdl_module {
namespace {

constexpr const char* kWhat = "SDL module";

// The module is opened once per run, and never closed: SDL leaves threads and exit handlers behind
// that run the module's code.
const FoundModule<Factories>& module() {
  static const FoundModule<Factories> found =
      findModuleTable<Factories>(kFileName, kEntryName, kWhat);
  return found;
}

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  return loadModuleTable<Factories>(path, kEntryName, kWhat, error);
}

std::vector<std::string> moduleCandidates() {
  return platform::moduleCandidates(kFileName);
}

std::unique_ptr<ToneOutput> openTones(std::string& error) {
  const FoundModule<Factories>& m = module();
  if (m.table == nullptr) {
    error = m.error;
    return nullptr;
  }
  return m.table->openTones(error);
}

std::unique_ptr<GamepadInput> openGamepads(std::string& error) {
  const FoundModule<Factories>& m = module();
  if (m.table == nullptr) {
    error = m.error;
    return nullptr;
  }
  return m.table->openGamepads(error);
}

const Factories* opened(std::string& error) {
  const FoundModule<Factories>& m = module();
  if (m.table == nullptr) error = m.error;
  return m.table;
}

}  // namespace sdl_module
}  // namespace platform
