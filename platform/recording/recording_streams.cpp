// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings read from and written to C++ streams: the native program's files and the tests. Kept
// apart so that a build that never uses a stream (the page) links none of the stream library.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"

namespace platform {
namespace {

// Adapts C++ streams to the byte source and the line sink that the recording reader and writer
// work through. A StreamSource owns its input stream and finds out once, when it is built, whether
// that stream can seek. RecordingReader::open() chooses between a followed file and a plain file
// stream, and hands a reader out only after its header has been read.
class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(std::unique_ptr<std::istream> in) : in_(std::move(in)) {
    // A pipe cannot be read again: what a return to an earlier line needs is then kept in memory.
    seekable_ = in_->tellg() != std::streampos(-1);
    // Error bits left by the probe would make the first read() report the end at once.
    in_->clear();
  }
  std::ptrdiff_t read(char* block, std::size_t size) override {
    // With 10 bytes left and a larger `size`, one call returns 10 and leaves failbit set; the next
    // stops here with 0. Only badbit counts as an error.
    if (!*in_) return in_->bad() ? -1 : 0;
    in_->read(block, static_cast<std::streamsize>(size));
    if (in_->bad()) return -1;
    return static_cast<std::ptrdiff_t>(in_->gcount());
  }
  bool seekable() const override { return seekable_; }
  bool seekTo(std::int64_t offset) override {
    // A read that ran into the end leaves failbit set, and seekg does nothing on a failed stream.
    in_->clear();
    return static_cast<bool>(in_->seekg(offset));
  }
  std::int64_t size() override {
    in_->clear();
    const std::streampos here = in_->tellg();
    if (here == std::streampos(-1) || !in_->seekg(0, std::ios::end)) return -1;
    const std::streampos end = in_->tellg();
    in_->clear();
    // The position is put back, so the size can be asked for between two reads.
    in_->seekg(here);
    return end == std::streampos(-1) ? -1 : static_cast<std::int64_t>(end);
  }

 private:
  std::unique_ptr<std::istream> in_;
  bool seekable_ = false;
};

}  // namespace

bool StreamLineSink::writeLine(std::string_view line) {
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  // The state is tested after the flush, so an error that shows only when the buffer is emptied
  // still counts against this line.
  out_.flush();
  return static_cast<bool>(out_);
}

// owned_ is declared before out_ and so is set first, which out_ relies on. The stream itself is
// not owned and must outlive the writer.
RecordingWriter::RecordingWriter(std::ostream& out)
    : owned_(std::make_unique<StreamLineSink>(out)), out_(owned_.get()) {}

RecordingReader::RecordingReader(std::unique_ptr<std::istream> in, std::string name)
    : RecordingReader(std::unique_ptr<ByteSource>(std::make_unique<StreamSource>(std::move(in))),
                      std::move(name)) {}

std::unique_ptr<RecordingReader> RecordingReader::open(const std::string& path,
                                                       RecordingError& error,
                                                       bool follow) {
  std::error_code ignored;
  // The error_code overload does not throw; a path that cannot be examined counts as no folder,
  // and opening it below gives the reason.
  if (std::filesystem::is_directory(path, ignored)) {
    error = RecordingError{0, "that is a folder, not a recording"};
    return nullptr;
  }
  std::unique_ptr<RecordingReader> reader;
  if (follow) {
    std::string problem;
    auto file = FollowedFile::open(path, problem);
    if (!file) {
      error = RecordingError{0, problem};
      return nullptr;
    }
    reader = std::make_unique<RecordingReader>(std::move(file), path);
  } else {
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
      error = RecordingError{0, std::string("cannot open: ") + std::strerror(errno)};
      return nullptr;
    }
    reader = std::make_unique<RecordingReader>(std::move(in), path);
  }
  if (!reader->readHeader()) {
    error = reader->error();
    return nullptr;
  }
  return reader;
}

std::optional<Recording> parseRecording(std::istream& in, RecordingError& error) {
  std::ostringstream text;
  text << in.rdbuf();
  return parseRecording(text.str(), error);
}

}  // namespace platform
