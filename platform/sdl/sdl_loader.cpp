// The program's side of the SDL module: it is opened on first use, and its drivers and window are
// handed out from it.
#include "platform/sdl/sdl_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "console/error_report.h"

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
    Module m;
    m.factories = load(besideProgram(), m.error);
    return m;
  }();
  return loaded;
}

}  // namespace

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

std::string besideProgram() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return kFileName;
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  path.resize(slash == std::string::npos ? 0 : slash + 1);
  return path + kFileName;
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

}  // namespace sdl_module

std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options) {
  const sdl_module::Module& m = sdl_module::module();
  if (m.factories == nullptr) {
    throw console::ProgramEnd{2, "slivo: the window frontend is not available: " + m.error};
  }
  if (m.factories->openWindow == nullptr) {
    throw console::ProgramEnd{2, "slivo: the window frontend is not available in this build"};
  }
  return m.factories->openWindow(options);
}

}  // namespace platform
