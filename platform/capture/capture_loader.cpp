// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the capture module: opened on the first export of a still kind, never
// before.
#include "platform/capture/capture_loader.h"

#include "platform/shared/module_file.h"

namespace platform::capture_module {
namespace {

constexpr const char* kWhat = "capture module";

const Factories* chosen = nullptr;

}  // namespace

const Factories* load(const std::string& path, std::string& error) {
  const Factories* loaded = loadModuleTable<Factories>(path, kEntryName, kWhat, error);
  if (chosen == nullptr) chosen = loaded;
  return loaded;
}

const Factories* factories(std::string& error) {
  if (chosen != nullptr) return chosen;
  static const FoundModule<Factories> found =
      findModuleTable<Factories>(kFileName, kEntryName, kWhat);
  if (found.table == nullptr) error = "capture export is not available: " + found.error;
  return found.table;
}

}  // namespace platform::capture_module
