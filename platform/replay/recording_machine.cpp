// Recording: a sink between the inner machine and the console that writes what passes.
#include "platform/replay/recording_machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <utility>

#include "platform/replay/page_hash.h"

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

// A stream over a C file, which can be opened exclusively ("wx") where an fstream cannot.
class FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file) : file_(file) {}
  ~FileBuffer() override { std::fclose(file_); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    return static_cast<std::streamsize>(
        std::fwrite(data, 1, static_cast<std::size_t>(count), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

class FileStream final : public std::ostream {
 public:
  explicit FileStream(std::FILE* file) : std::ostream(nullptr), buffer_(file) { rdbuf(&buffer_); }

 private:
  FileBuffer buffer_;
};

}  // namespace

RecordingMachine::RecordingMachine(console::Machine& inner,
                                   std::ostream& out,
                                   const console::Pace& pace)
    : inner_(inner), writer_(out), start_(inner.startTime()), presented_(&kBlankPage) {
  writer_.writeHeader(start_, pace);
}

void RecordingMachine::writeCheck(std::int64_t frame, const console::TextPage& page) {
  if (!finished_) writer_.writeCheck(frame, pageHash(page));
}

void RecordingMachine::finish(std::int64_t frame) {
  if (finished_) return;
  writer_.writeEnd(frame);
  finished_ = true;
}

void RecordingMachine::pollInput(console::InputSink& sink, std::int64_t frame) {
  pending_.clear();
  RecordingSink recorder(pending_, sink, frame);
  inner_.pollInput(recorder, frame);
  if (finished_) return;
  if (recorder.ended()) {
    // Control reading `frame` is never made: frames 1..frame-1 were played.
    writer_.writeCheck(frame - 1, pageHash(*presented_));
    finish(frame - 1);
    return;
  }
  for (const InputEvent& event : pending_)
    writer_.write(event);
}

void RecordingMachine::waitInput(console::InputSink& sink, std::int64_t frame) {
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
}

std::unique_ptr<std::ostream> openRecordingFile(const std::string& path,
                                                bool force,
                                                std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), force ? "w" : "wx");
  if (file == nullptr) {
    error = errno == EEXIST ? "the file exists (--force overwrites it)"
                            : std::string("cannot create: ") + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileStream>(file);
}

}  // namespace platform
