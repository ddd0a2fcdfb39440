// The program's factories for the window and, where the program has no devices of its own (see
// platform/linux/), for sound and gamepads: they open the SDL module on first use and hand over to
// it, or fall back to silence and no gamepads when it cannot be opened.
#include "platform/sdl_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "console/error_report.h"
#include "platform/silent_tones.h"

namespace platform {
namespace sdl_module {

const Factories* load(const std::string& path, std::string& error) {
  // Every symbol is bound now, so that a module that does not fit this program fails here rather
  // than in the middle of a game.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot open " + path;
    return nullptr;
  }
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntryName));
  const Factories* factories = entry != nullptr ? entry() : nullptr;
  if (factories == nullptr || factories->interfaceVersion != kInterfaceVersion) {
    error = path + " is not this program's SDL module";
    dlclose(handle);
    return nullptr;
  }
  // Never closed: SDL leaves threads and exit handlers behind that run the module's code.
  return factories;
}

std::vector<std::string> moduleCandidates() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {kFileName};
  const std::filesystem::path folder =
      std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path();
  std::vector<std::string> candidates = {(folder / kFileName).string()};
#ifdef SLIVO_MODULE_RELATIVE_DIR
  const std::filesystem::path installed =
      (folder / SLIVO_MODULE_RELATIVE_DIR / kFileName).lexically_normal();
  if (installed.string() != candidates.front()) candidates.push_back(installed.string());
#endif
  return candidates;
}

}  // namespace sdl_module

namespace {

// The module is opened once per run; a failure is told once, by the first factory that meets it.
struct Module {
  const sdl_module::Factories* factories = nullptr;
  std::string error;
  bool failureTold = false;
};

Module& module() {
  static Module loaded = [] {
    // The first candidate that is there and loads; else the first failure, or where it was looked
    // for.
    Module m;
    std::string lookedIn;
    for (const std::string& path : sdl_module::moduleCandidates()) {
      if (path.find('/') != std::string::npos && access(path.c_str(), F_OK) != 0) {
        lookedIn += (lookedIn.empty() ? "" : " or ") + path;
        continue;
      }
      std::string error;
      m.factories = sdl_module::load(path, error);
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

#ifndef SLIVO_LINUX_DEVICES
// The warning line for a failure not told yet, or nothing.
std::string failureOnce(const std::string& lost) {
  Module& m = module();
  if (m.failureTold) return {};
  m.failureTold = true;
  return lost + ": " + m.error;
}

class NoGamepads final : public GamepadInput {
 public:
  void poll(console::InputSink&) override {}
  void releaseAll(console::InputSink&) override {}
};

#endif

}  // namespace

#ifndef SLIVO_LINUX_DEVICES
std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning) {
  warning.clear();
  if (const auto* factories = module().factories)
    return factories->openToneOutput(options, warning);
  // Muted, the lost gamepads are openGamepads' to tell.
  if (options.sound) warning = failureOnce("no sound or gamepads");
  return std::make_unique<SilentTones>();
}

std::unique_ptr<GamepadInput> openGamepads(std::string& warning) {
  warning.clear();
  if (const auto* factories = module().factories) return factories->openGamepads(warning);
  warning = failureOnce("no gamepads");
  return std::make_unique<NoGamepads>();
}
#endif

std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options) {
  const Module& m = module();
  if (m.factories == nullptr) {
    throw console::ProgramEnd{2, "slivo: the window frontend is not available: " + m.error};
  }
  if (m.factories->makeWindowFrontend == nullptr) {
    throw console::ProgramEnd{2, "slivo: the window frontend is not available in this build"};
  }
  return m.factories->makeWindowFrontend(options);
}

}  // namespace platform
