// SPDX-License-Identifier: GPL-2.0-or-later
// A look at a module's file before it is mapped (the SDL module, the video module): the dynamic
// loader trusts an ELF file's headers, and a file cut short (a copy interrupted, a full disk) gets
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

}  // namespace platform
