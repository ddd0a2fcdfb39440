// SPDX-License-Identifier: GPL-2.0-or-later
// Checking a module's ELF headers against the file's size, and where to look for it.
#include "platform/shared/module_file.h"

#include <dlfcn.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Finds a module, vets it and opens it with the dynamic loader. findModule walks the paths from
// moduleCandidates and hands those worth trying to the caller's load function, for which
// openModule and refuseModule are the building blocks. openModule runs checkModuleFile before
// dlopen, since touching a mapped page that lies past the end of a shortened file raises SIGBUS
// instead of returning an error. Failures travel back as text in the error argument, with paths
// quoted.
constexpr unsigned char kOwnByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kOwnByteOrder = ELFDATA2MSB;
#endif
#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif

// Reads `size` bytes at `offset`; false on a short read.
bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    // pread may deliver less than asked, so the loop advances by what came. A return of 0 is the
    // end of the file and counts as failure.
    const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Whether [offset, offset + length) lies within a file of `size` bytes, without overflow.
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // Subtracting avoids a sum that could wrap. With size 120, offset 100 and length 50, 50 <= 20
  // fails; the first test keeps size - offset from going below zero.
  return offset <= size && length <= size - offset;
}

// The check proper; an empty string when the file passes.
std::string problem(int fd, std::uint64_t size) {
  ElfW(Ehdr) header;
  if (size < sizeof header || !readAt(fd, 0, &header, sizeof header)) {
    return "is too short to be a module (" + std::to_string(size) + " bytes)";
  }
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "is not a shared library";
  if (header.e_ident[EI_CLASS] != kOwnClass || header.e_ident[EI_DATA] != kOwnByteOrder ||
      header.e_type != ET_DYN) {
    return "is not a shared library for this machine";
  }
  // The table is read straight into an array of this machine's Phdr, so the entry size must match
  // exactly.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    return "has no usable program headers";
  }
  const std::uint64_t programTable = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  const std::string cut = "is cut short (" + std::to_string(size) + " bytes)";
  if (!within(header.e_phoff, programTable, size)) return cut;
  // Linkers usually put the section headers at the end of the file, so a partial copy tends to
  // lose them first.
  if (header.e_shnum != 0 &&
      (header.e_shentsize != sizeof(ElfW(Shdr)) ||
       !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, size))) {
    return cut;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!readAt(fd, header.e_phoff, segments.data(), programTable)) return cut;
  for (const ElfW(Phdr) & segment : segments) {
    // p_filesz is compared, not p_memsz: a segment may be larger in memory, the rest being
    // zero-filled.
    const bool mapped = segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC;
    if (mapped && !within(segment.p_offset, segment.p_filesz, size)) return cut;
  }
  return "";
}

}  // namespace

bool checkModuleFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = platform::quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  std::string why;
  if (fstat(fd, &status) != 0) {
    // Taken before close, which may change errno.
    why = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    why = "is not a file";
  } else {
    why = problem(fd, static_cast<std::uint64_t>(status.st_size));
  }
  close(fd);
  if (why.empty()) return true;
  error = platform::quoted(path) + " " + why;
  return false;
}

std::string loadFailure(const std::string& path, const char* complaint) {
  if (complaint == nullptr) return platform::quoted(path) + ": cannot be opened";
  std::string_view rest(complaint);
  std::string out;
  // The loader starts with the path it was given, and may name it again further on.
  for (std::size_t at; !path.empty() && (at = rest.find(path)) != std::string_view::npos;) {
    appendEscaped(out, rest.substr(0, at));
    out += platform::quoted(path);
    rest.remove_prefix(at + path.size());
  }
  appendEscaped(out, rest);
  return out;
}

std::vector<std::string> moduleCandidates(const std::string& fileName) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path silently and adds no terminator, so a full buffer counts as failure.
  // The bare name then leaves the search to dlopen.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {fileName};
  const std::filesystem::path folder =
      std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path();
  std::vector<std::string> candidates = {(folder / fileName).string()};
#ifdef SLIVO_MODULE_RELATIVE_DIR
  const std::filesystem::path installed =
      (folder / SLIVO_MODULE_RELATIVE_DIR / fileName).lexically_normal();
  // Normalising lets a relative directory that leads back to the same folder compare equal, so one
  // path is not tried twice.
  if (installed.string() != candidates.front()) candidates.push_back(installed.string());
#endif
  return candidates;
}

OpenedModule openModule(const std::string& path, const char* entryName, std::string& error) {
  // A name without a slash is looked up by dlopen in its own search path, so there is no known
  // file to check here.
  if (path.find('/') != std::string::npos && !checkModuleFile(path, error)) return {};
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = loadFailure(path, dlerror());
    return {};
  }
  // A non-null handle with a null entry means the library loaded but lacks the symbol; the handle
  // is still open then.
  return {handle, dlsym(handle, entryName)};
}

void refuseModule(void* handle, const std::string& path, const char* what, std::string& error) {
  dlclose(handle);
  error = platform::quoted(path) + " is not this program's " + what;
}

const void* findModule(const std::string& fileName,
                       const std::function<const void*(const std::string&, std::string&)>& load,
                       std::string& error) {
  std::string firstFailure;
  std::string lookedIn;
  for (const std::string& path : moduleCandidates(fileName)) {
    // access would look for a bare name in the current directory, not where dlopen searches.
    if (path.find('/') != std::string::npos && access(path.c_str(), F_OK) != 0) {
      lookedIn += (lookedIn.empty() ? "" : " or ") + platform::quoted(path);
      continue;
    }
    std::string failure;
    if (const void* found = load(path, failure)) return found;
    // An earlier candidate's failure outranks later ones and absent files: if the first is cut
    // short and the second missing, the first is reported.
    if (firstFailure.empty()) firstFailure = failure;
  }
  error = firstFailure.empty() ? "no " + lookedIn : firstFailure;
  return nullptr;
}

}  // namespace platform
