// SPDX-License-Identifier: GPL-2.0-or-later
// A look at a module's file before it is mapped (the SDL module, the video module): the dynamic
// loader trusts an ELF file's headers, and a file cut short (a copy interrupted, a full disk) gets
// mapped past its end and faults the first time the loader touches the missing part.
#pragma once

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

}  // namespace platform
