// SPDX-License-Identifier: GPL-2.0-or-later
// A look at a module's file before it is mapped (the SDL module, the capture and video modules),
// and the one way the program opens a module and takes its table of factories: the dynamic loader
// trusts an ELF file's headers, and a file cut short (a copy interrupted, a full disk) gets
// mapped past its end and faults the first time the loader touches the missing part.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Whether the file at `path` is whole enough to hand to dlopen: an ELF shared object of this
// machine's class and byte order whose header, program header table, section header table and
// every loaded segment lie within the file. When not, `error` says why in a few words, the path
// quoted.
bool checkModuleFile(const std::string& path, std::string& error);

// dlopen's complaint about `path`, as a message line: the path quoted wherever the complaint names
// it, and every other byte that is not printable ASCII written \xHH.
std::string loadFailure(const std::string& path, const char* complaint);

// Where the module file `fileName` of this program may be, in the order to try: beside the
// program's own file (a build tree), then in the installation's private folder,
// SLIVO_MODULE_RELATIVE_DIR from the program's folder (cmake/install_dirs.cmake), so that a moved
// installation still finds it. Just the file name, for dlopen's own search, when the program's
// file cannot be told.
std::vector<std::string> moduleCandidates(const std::string& fileName);

// A module opened: its handle and the address of its entry point (null when it has none).
struct OpenedModule {
  void* handle = nullptr;
  void* entry = nullptr;
};

// Opens the module at `path` (its file checked first when it is a path), every symbol bound at
// once, so that a module that does not fit this program fails here rather than in the middle of
// a game. A null handle, with `error` set, when it cannot be opened.
OpenedModule openModule(const std::string& path, const char* entryName, std::string& error);

// Tries `load` on each of moduleCandidates(fileName) that is there (or is a bare name), and gives
// the first that loads. Nothing, with `error` set to the first failure, or to where the module was
// looked for, when none does.
const void* findModule(const std::string& fileName,
                       const std::function<const void*(const std::string&, std::string&)>& load,
                       std::string& error);

// Closes a module whose table did not fit, and says so in `error`: the path quoted, "is not this
// program's " and `what`.
void refuseModule(void* handle, const std::string& path, const char* what, std::string& error);

// A module's table of factories: the module at `path` opened, its entry point `entryName` called,
// and the table it gives kept when Table::fits() says it is of this program's interface (its
// version, the factories it must have). Null, with `error` set, when the module cannot be opened
// or its table does not fit (the module closed again). A module whose table is taken stays loaded
// for the rest of the run: the objects it hands out run its code.
template <class Table>
const Table* loadModuleTable(const std::string& path,
                             const char* entryName,
                             const char* what,
                             std::string& error) {
  const OpenedModule opened = openModule(path, entryName, error);
  if (opened.handle == nullptr) return nullptr;
  auto entry = reinterpret_cast<const Table* (*)()>(opened.entry);
  const Table* table = entry != nullptr ? entry() : nullptr;
  if (table != nullptr && table->fits()) return table;
  refuseModule(opened.handle, path, what, error);
  return nullptr;
}

// A module looked for where moduleCandidates says: its table, or null and why.
template <class Table>
struct FoundModule {
  const Table* table = nullptr;
  std::string error;
};

template <class Table>
FoundModule<Table> findModuleTable(const std::string& fileName,
                                   const char* entryName,
                                   const char* what) {
  FoundModule<Table> found;
  found.table = static_cast<const Table*>(findModule(
      fileName,
      [entryName, what](const std::string& path, std::string& error) -> const void* {
        return loadModuleTable<Table>(path, entryName, what, error);
      },
      found.error));
  return found;
}

}  // namespace platform
