// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a D-Bus session bus could be found.
#include "platform/window/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform::window {
namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// Where the D-Bus library looks for dbus-launch: its own folder, then PATH.
bool dbusLaunchFound() {
  if (access("/usr/bin/dbus-launch", X_OK) == 0) return true;
  const char* path = variable("PATH");
  if (path == nullptr) return false;
  std::string_view folders(path);
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty() && access((std::string(folder) + "/dbus-launch").c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string> noSessionBus() {
  if (variable("DBUS_SESSION_BUS_ADDRESS") != nullptr) return std::nullopt;
  if (const char* runtime = variable("XDG_RUNTIME_DIR")) {
    if (exists(std::string(runtime) + "/bus")) return std::nullopt;
  }
  if (dbusLaunchFound()) return std::nullopt;
  // A socket that is not there: the library's connection fails at once, as its search would.
  return std::string("unix:path=/nonexistent/slivo-no-session-bus");
}

}  // namespace platform::window
