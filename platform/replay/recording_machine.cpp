// SPDX-License-Identifier: GPL-2.0-or-later
// Recording: a sink between the inner machine and the console that writes what passes.
#include "platform/replay/recording_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "console/exit_status.h"
#include "platform/recording/page_hash.h"
#include "platform/replay/flushed_lines.h"
#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

const console::TextPage kBlankPage{};

// Turns each input into an InputEvent and delivers that same event; the machine writes them once
// the call is over, unless the end was asked for meanwhile.
class RecordingSink final : public console::InputSink {
 public:
  RecordingSink(std::vector<InputEvent>& events, console::InputSink& target, std::int64_t frame)
      : events_(events), target_(target), frame_(frame) {}
  // A key the console drops (its buffer full, as after a paste) is not written: a replay delivers
  // its keys in other batches than the frontend did, and must find the same keys in the buffer.
  void keyTyped(std::string_view keyText) override {
    const InputEvent event = InputEvent::key(frame_, keyText);
    if (target_.acceptsKey()) {
      pass(event);
    } else {
      deliver(event, target_);
    }
  }
  bool acceptsKey() const override { return target_.acceptsKey(); }
  void stickMoved(const console::StickCounts& counts) override {
    pass(InputEvent::stick(frame_, counts));
  }
  void buttonChanged(int button, bool down) override {
    pass(InputEvent::buttonChange(frame_, button, down));
  }
  void endRequested(console::EndKind kind, int status, std::string message) override {
    endRequested_ = true;
    target_.endRequested(kind, status, std::move(message));
  }
  bool ended() const { return endRequested_; }

 private:
  void pass(const InputEvent& event) {
    events_.push_back(event);
    deliver(event, target_);
  }
  std::vector<InputEvent>& events_;
  console::InputSink& target_;
  std::int64_t frame_;
  bool endRequested_ = false;
};

// A stream over a file descriptor that writes each flushed line in one write, so that a full disk
// or a size limit cuts the file between lines; what a short write left of a line is cut off again
// where the file allows it (a regular file), and the reason is left in errno.
class FileBuffer final : public FlushedLines {
 public:
  explicit FileBuffer(int fd) : fd_(fd) {}
  ~FileBuffer() override {
    sync();
    ::close(fd_);
  }

 protected:
  bool writeOut(std::string_view text) override {
    const int reason = appendWholeLines(fd_, text, whole_);
    if (reason != 0) errno = reason;
    return reason == 0;
  }

 private:
  int fd_;
  off_t whole_ = 0;  // bytes written in whole lines
};

class FileStream final : public std::ostream {
 public:
  explicit FileStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

 private:
  FileBuffer buffer_;
};

}  // namespace

RecordingMachine::RecordingMachine(console::Machine& inner,
                                   std::ostream& out,
                                   const console::Pace& pace,
                                   std::string name,
                                   const game::Settings& settings)
    : inner_(inner),
      writer_(out),
      name_(std::move(name)),
      start_(inner.startTime()),
      presented_(&kBlankPage),
      checkInterval_(std::max<std::int64_t>(1, static_cast<std::int64_t>(pace.framesPerSecond()))) {
  writer_.writeHeader(start_, pace, settings);
}

RecordingMachine::RecordingMachine(console::Machine& inner,
                                   LineSink& out,
                                   const console::Pace& pace,
                                   std::string name,
                                   const game::Settings& settings)
    : inner_(inner),
      writer_(out),
      name_(std::move(name)),
      start_(inner.startTime()),
      presented_(&kBlankPage) {
  writer_.writeHeader(start_, pace, settings);
}

std::optional<std::string> RecordingMachine::failure() const {
  if (!writer_.failure()) return std::nullopt;
  return "slivo: " + (name_.empty() ? std::string() : platform::quoted(name_) + ": ") +
         *writer_.failure();
}

bool RecordingMachine::endIfFailed(console::InputSink& sink) {
  if (writer_.good()) return false;
  if (!finished_) {
    finished_ = true;
    sink.endRequested(console::EndKind::kQuit, console::kExitRecordingFailed, *failure());
  }
  return true;
}

void RecordingMachine::writeCheck(std::int64_t frame, const console::TextPage& page) {
  if (finished_) return;
  writer_.writeCheck(frame, pageHash(page));
  lastCheck_ = frame;
}

void RecordingMachine::finish(std::int64_t frame) {
  if (finished_) return;
  writer_.writeEnd(frame);
  finished_ = true;
}

void RecordingMachine::pollInput(console::InputSink& sink, std::int64_t frame) {
  if (endIfFailed(sink)) return;
  // Frames 1..frame-1 have been played and the page presented is what they left.
  if (frame - 1 - lastCheck_ >= checkInterval_) {
    writeCheck(frame - 1, *presented_);
    if (endIfFailed(sink)) return;
  }
  pending_.clear();
  RecordingSink recorder(pending_, sink, frame);
  inner_.pollInput(recorder, frame);
  if (finished_) return;
  if (recorder.ended()) {
    // Control reading `frame` is never made: frames 1..frame-1 were played.
    writeCheck(frame - 1, *presented_);
    finish(frame - 1);
    return;
  }
  for (const InputEvent& event : pending_)
    writer_.write(event);
  endIfFailed(sink);
}

void RecordingMachine::waitInput(console::InputSink& sink, std::int64_t frame) {
  if (endIfFailed(sink)) return;
  pending_.clear();
  RecordingSink recorder(pending_, sink, frame);
  inner_.waitInput(recorder, frame);
  if (finished_) return;
  if (recorder.ended()) {
    // No frame passes while the line editor waits.
    writer_.writeCheck(frame, pageHash(*presented_));
    finish(frame);
    return;
  }
  for (const InputEvent& event : pending_)
    writer_.write(event);
  endIfFailed(sink);
}

void RecordingMachine::pollEnd(console::InputSink& sink, std::int64_t frame) {
  if (endIfFailed(sink)) return;
  pending_.clear();
  RecordingSink recorder(pending_, sink, frame);
  inner_.pollEnd(recorder, frame);
  if (finished_ || !recorder.ended()) return;
  writer_.writeCheck(frame, pageHash(*presented_));
  finish(frame);
}

std::unique_ptr<std::ostream> openRecordingFile(const std::string& path,
                                                bool force,
                                                std::string& error) {
  // Without O_NONBLOCK a FIFO that nobody reads would block the open for ever, deaf to signals;
  // with it, such a FIFO fails at once (ENXIO). Files are not changed by it, and it is cleared
  // below, so that the writes block as they always do.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (force ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) {
    const int reason = errno;
    std::error_code ignored;
    if (reason == ENXIO && std::filesystem::is_fifo(path, ignored)) {
      error = "a FIFO that nobody reads (start its reader first)";
    } else if (std::filesystem::is_directory(path, ignored)) {
      error = "that is a folder; --record needs a file name";
    } else if (reason == EEXIST) {
      error = "the file exists (--force overwrites it)";
    } else {
      error = std::string("cannot create: ") + std::strerror(reason);
    }
    return nullptr;
  }
  if (const int flags = ::fcntl(fd, F_GETFL);
      flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = std::string("cannot create: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // A file size limit then fails the write (EFBIG), which ends the run with its message, instead
  // of killing the program with the terminal still in the game's modes.
  std::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<FileStream>(fd);
}

}  // namespace platform
