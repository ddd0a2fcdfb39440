// SPDX-License-Identifier: GPL-2.0-or-later
// Reading recording files: the header at once, then one record at a time as the replay needs it,
// every fault named with its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/pace.h"
#include "game/settings.h"
#include "platform/recording/recording.h"

namespace platform {

// No frame beyond this is read (2^40, some 1,900 years at the PC timer's rate): a line of a few
// bytes must not keep a replay busy for ever.
inline constexpr std::int64_t kMaxRecordingFrame = std::int64_t{1} << 40;
// A longer line is refused rather than read: no record comes near it.
inline constexpr std::size_t kMaxRecordingLineBytes = 4096;

// A file read while another program still writes it, as `tail -f` reads one: at its end, a read
// waits for more. A file cut below what was read, or another file put at its path, is a fault,
// never read on from: its next lines could not be the ones that follow.
class FollowedFile {
 public:
  enum class Got : std::uint8_t { kData, kEnd, kStopped, kFault };

  // Nothing, with `error` set, when `path` cannot be opened.
  static std::unique_ptr<FollowedFile> open(const std::string& path, std::string& error);
  // Virtual, so that the reader reaches the file's calls only through an object that open made:
  // a build that never follows a file links none of them (followed_file.cpp).
  virtual ~FollowedFile();
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  // Up to `size` bytes into `data`, waiting for them while following: kData with `count` set,
  // kEnd at the end of a file no longer followed (or of a pipe whose writer closed it), kStopped
  // once `keepWaiting` said so (and for every read after), kFault with fault() set.
  virtual Got read(char* data, std::size_t size, std::size_t& count);
  // From now on the end of the file is its end (after the end line: nothing more is coming).
  void stopFollowing() { following_ = false; }
  bool following() const { return following_; }
  bool stopped() const { return stopped_; }
  void whileWaiting(std::function<bool()> keepWaiting) { keepWaiting_ = std::move(keepWaiting); }
  const std::string& fault() const { return fault_; }

 private:
  FollowedFile(int fd, std::string path);
  // False, with fault_ set, when the file was cut or replaced.
  bool stillTheSameFile();
  // One pause between looks at the file; false once keepWaiting_ says to stop.
  bool pause();

  int fd_;
  std::string path_;
  bool regular_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::int64_t offset_ = 0;  // bytes read
  bool following_ = true;
  bool stopped_ = false;
  std::string fault_;
  std::function<bool()> keepWaiting_;
};

// One record after the header: an input event, a check line or the end line.
struct RecordingRecord {
  enum class Kind : std::uint8_t { kEvent, kCheck, kEnd };
  Kind kind = Kind::kEvent;
  std::int64_t frame = 0;
  InputEvent event;  // kEvent
  CheckPoint check;  // kCheck
};

// Where a recording's bytes come from, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `block`: how many were read (0 only at the end), or -1 when they
  // cannot be read.
  virtual std::ptrdiff_t read(char* block, std::size_t size) = 0;
  // Whether reading can start again at an earlier offset (a file, a text; not a pipe).
  virtual bool seekable() const { return false; }
  // Reads on from `offset`; false when it cannot.
  virtual bool seekTo(std::int64_t) { return false; }
  // The length of a source that can be seeked, in bytes; -1 when it is not known.
  virtual std::int64_t size() { return -1; }
};

// The bytes of a text held in memory.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* block, std::size_t size) override;
  bool seekable() const override { return true; }
  bool seekTo(std::int64_t offset) override;
  std::int64_t size() override { return static_cast<std::int64_t>(text_.size()); }

 private:
  std::string text_;
  std::size_t offset_ = 0;
};

// Reads a recording from a stream it keeps, a line at a time, so that memory stays the same
// whatever the length. Faults are found as the reading reaches them; once one is found nothing
// more is read.
class RecordingReader {
 public:
  explicit RecordingReader(std::unique_ptr<ByteSource> in, std::string name = "");
  // A stream's bytes (recording_streams.cpp).
  explicit RecordingReader(std::unique_ptr<std::istream> in, std::string name = "");
  // A reader of a file that is followed as it grows.
  RecordingReader(std::unique_ptr<FollowedFile> file, std::string name);
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // A reader of `text` (for tests and fuzzers).
  static std::unique_ptr<RecordingReader> fromText(std::string_view text);
  // The file at `path`, its header read (recording_streams.cpp). Nothing, with `error` set, when it
  // cannot be opened, is a folder, or its header is at fault. With `follow` the file is read as
  // another program writes it (FollowedFile): at its end the reader waits for more, up to the end
  // line.
  static std::unique_ptr<RecordingReader> open(const std::string& path,
                                               RecordingError& error,
                                               bool follow = false);

  // Following a file: whether the reader waits at the end of the file for more.
  bool following() const;
  // While following, called every few tens of milliseconds as the reader waits for more; false
  // ends the wait and all reading: from then on peek gives nothing, as at the end of the file.
  void whileWaiting(std::function<bool()> keepWaiting);
  // The wait was ended by whileWaiting's function.
  bool stopped() const;

  // Reads the header, once: the version, the clock, the speed and the settings, up to the first
  // record. False, with error() set, on a fault.
  bool readHeader();
  console::TimeOfDay clock() const { return clock_; }
  const std::optional<double>& speed() const { return speed_; }
  console::Pace pace() const {
    return speed_ ? console::Pace::perSecond(*speed_) : console::Pace();
  }
  // The settings the run was played with: the defaults, but for those the header names.
  const game::Settings& settings() const { return settings_; }

  // The next record, read if need be; nothing at the end of the file or at a fault. After the end
  // line the rest of the file is read too, so that a record after it is a fault.
  const RecordingRecord* peek();
  // Takes the record peek gave.
  void pop() { next_.reset(); }

  // Records of frames beyond `frame` are not read: the recording ends there at the latest, as if
  // its end line said `frame`.
  void limitFrames(std::int64_t frame) { limit_ = frame; }

  // The frame of the end line, read ahead from the tail of a source that can be seeked and is not
  // followed, before the replay reaches it: the end line must be the file's last record, with
  // only comments and blank lines after it (a last line cut off is left out, as ever). Nothing
  // for a pipe, a followed file, a file without an end line, or a tail that breaks the format's
  // rules; the reading itself goes on where it was. The replay ends there at the latest (earlier
  // if the game ends by itself or the file is at fault further up).
  std::optional<std::int64_t> endLineAhead();

  // A second reader of the same bytes, from their start, its header read, with its own read
  // position (a scout that plays ahead of the replay): for a file or a text, not a pipe or a
  // followed file (nothing then, nor after a fault). This reader reads on where it was.
  std::unique_ptr<RecordingReader> readAgain();

  // Called with every record as it is read, once, in file order: a caller that tells what the file
  // held (--verify) counts from the very bytes that are replayed.
  void onRecord(std::function<void(const RecordingRecord&)> seen) { seen_ = std::move(seen); }

  // Where the reading is, to come back to (a replay that jumps back). Between records: the next
  // line to read, and the record peek has read ahead.
  struct Position {
    std::int64_t offset = 0;  // of the next line in the stream
    std::int64_t line = 0;    // the number of the last line read
    std::int64_t lastFrame = 0;
    std::optional<RecordingRecord> next;
    bool ended = false;
    bool sawRecord = false;
  };
  Position position() const;
  // A file that can be seeked goes back anywhere. A pipe cannot be read again, so the reader keeps
  // what it read from the earliest position named here on, up to 1 MiB; beyond that it drops the
  // oldest lines, and canReturnTo says which positions are still in reach.
  void keepReadableFrom(const Position& position);
  bool canReturnTo(const Position& position) const;
  // Reads on from `position` as if it had just been reached (onRecord hears its records again);
  // false, with nothing changed, when it is out of reach or the reader has met a fault.
  bool returnTo(const Position& position);

  bool failed() const { return error_.has_value(); }
  const RecordingError& error() const { return *error_; }
  // The file as messages name it ("" when it has no name).
  const std::string& name() const { return name_; }
  // The highest frame of the records read so far.
  std::int64_t lastFrame() const { return lastFrame_; }
  // A last line without its newline (a crash, a kill or a full disk cut it off) is left out, and
  // this says so, as "line N: ..."; empty otherwise.
  const std::string& warning() const { return warning_; }

 private:
  class Lines;
  bool readRecord();  // into next_; false at the end of the file or a fault
  bool parseLine(std::int64_t number, std::string_view line);
  bool fail(std::int64_t line, std::string what);
  bool expectFields(std::int64_t number, std::size_t count, const char* usage);
  bool parseClockLine(std::int64_t number);
  bool parseSpeedLine(std::int64_t number);
  bool parseKeysLine(std::int64_t number);
  bool beforeTheFirstRecord(std::int64_t number, std::string_view name);
  bool parseFramed(std::int64_t number, std::string_view name, bool hadComment);
  bool parseKey(std::int64_t number, std::int64_t frame, bool hadComment);
  bool parseStick(std::int64_t number, std::int64_t frame);
  bool parseButton(std::int64_t number, std::int64_t frame);
  bool parseCheck(std::int64_t number, std::int64_t frame);

  std::unique_ptr<Lines> lines_;
  std::string name_;
  std::optional<RecordingError> error_;
  std::string warning_;
  console::TimeOfDay clock_;
  std::optional<double> speed_;
  game::Settings settings_;
  bool haveKeys_ = false;
  bool haveClock_ = false;
  bool headerRead_ = false;
  bool ended_ = false;      // the end line was read
  bool sawRecord_ = false;  // a record was read: the header is over
  std::optional<RecordingRecord> next_;
  std::optional<RecordingRecord> parsed_;  // what the last line parsed gave
  std::int64_t lastFrame_ = 0;
  std::int64_t limit_ = kMaxRecordingFrame;
  std::vector<std::string_view> fields_;
  std::function<void(const RecordingRecord&)> seen_;
};

// A whole recording, as the reader gives it (for tests, fuzzers and tools).
struct Recording {
  console::TimeOfDay clock;         // time of day at program start
  std::optional<double> speed;      // frames a second; none: the PC timer's rate
  game::Settings settings;          // as the header gives them
  std::vector<InputEvent> events;   // in file order, frames never decreasing
  std::vector<CheckPoint> checks;   // in file order, frames never decreasing
  std::optional<std::int64_t> end;  // the `end` line: frames 1..end are played
  std::int64_t lastFrame = 0;       // the highest frame of any line
  std::string warning;              // as RecordingReader::warning

  console::Pace pace() const { return speed ? console::Pace::perSecond(*speed) : console::Pace(); }
  // The replay stops once this many frames have been played: `end`, or without it (a recording cut
  // short by a crash or a kill) the frame of its last line.
  std::int64_t stopFrame() const { return end ? *end : lastFrame; }
};

// Reads a whole recording; on failure returns nothing and fills `error`.
std::optional<Recording> parseRecording(std::string_view text, RecordingError& error);
std::optional<Recording> parseRecording(std::istream& in, RecordingError& error);

}  // namespace platform
