// SPDX-License-Identifier: GPL-2.0-or-later
// The recording's reader: line by line, each record checked, every fault named with its line.
#include "platform/recording/recording_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/recording/page_hash.h"
#include "platform/shared/locale_free_number.h"
#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

// A decimal count without sign, at most `max`.
std::optional<std::int64_t> parseCount(std::string_view field, std::int64_t max) {
  if (field.empty() || field.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// "HH:MM:SS.hh", two digits a field.
std::optional<std::int64_t> parseClock(std::string_view field) {
  if (field.size() != 11 || field[2] != ':' || field[5] != ':' || field[8] != '.') {
    return std::nullopt;
  }
  std::int64_t parts[4];
  for (int i = 0; i < 4; ++i) {
    auto part = parseCount(field.substr(static_cast<std::size_t>(3 * i), 2), 99);
    if (!part) return std::nullopt;
    parts[i] = *part;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 100 + parts[3];
}

std::optional<std::uint64_t> parseHash(std::string_view field) {
  if (field.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : field) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Splits on single spaces; false when two spaces meet, the line starts with one, or a tab
// separates fields.
bool splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.find('\t') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    const std::string_view field = line.substr(start, space - start);
    if (field.empty()) return false;
    fields.push_back(field);
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

std::string binaryData(unsigned char byte) {
  std::string what = "binary data (byte 0x";
  appendHexByte(what, byte);
  return what + ")";
}

// The first byte that has no place in a text line, or -1.
int firstBinaryByte(std::string_view line) {
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return byte;
  }
  return -1;
}

}  // namespace

std::ptrdiff_t TextSource::read(char* block, std::size_t size) {
  const std::size_t count = std::min(size, text_.size() - offset_);
  std::memcpy(block, text_.data() + offset_, count);
  offset_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

bool TextSource::seekTo(std::int64_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return false;
  offset_ = static_cast<std::size_t>(offset);
  return true;
}

namespace {

// One source read by two readers, each at its own offset: a read of one after the other's seeks
// back to where the reader left off, so that neither notices the other.
class SharedSource final : public ByteSource {
 public:
  struct Bytes {
    std::unique_ptr<ByteSource> source;
    std::int64_t at = 0;  // where the source stands; -1 when not known
  };
  SharedSource(std::shared_ptr<Bytes> bytes, std::int64_t offset)
      : bytes_(std::move(bytes)), offset_(offset) {}
  std::ptrdiff_t read(char* block, std::size_t size) override {
    if (bytes_->at != offset_ && !seekTo(offset_)) return -1;
    const std::ptrdiff_t count = bytes_->source->read(block, size);
    if (count < 0) {
      bytes_->at = -1;
      return count;
    }
    offset_ += count;
    bytes_->at = offset_;
    return count;
  }
  bool seekable() const override { return true; }
  bool seekTo(std::int64_t offset) override {
    if (!bytes_->source->seekTo(offset)) {
      bytes_->at = -1;
      return false;
    }
    offset_ = bytes_->at = offset;
    return true;
  }
  std::int64_t size() override {
    const std::int64_t size = bytes_->source->size();
    bytes_->at = -1;  // a stream's size is found by seeking
    return size;
  }

 private:
  std::shared_ptr<Bytes> bytes_;
  std::int64_t offset_;
};

}  // namespace

// The source's lines, read in blocks; a line is a view into the block, valid until the next call.
class RecordingReader::Lines {
 public:
  enum class Got { kLine, kCut, kEnd, kTooLong, kUnreadable };

  explicit Lines(std::unique_ptr<ByteSource> in) : in_(std::move(in)) {
    // A pipe cannot be read again: what a return to an earlier line needs is then kept in memory.
    seekable_ = in_->seekable();
  }
  // A followed file is read as a pipe is: what a return to an earlier line needs is kept.
  explicit Lines(std::unique_ptr<FollowedFile> file) : file_(std::move(file)) {}

  // The next line without its newline: kCut for a last line that has none, kTooLong (with the
  // line's first bytes) for one longer than kMaxRecordingLineBytes.
  Got next(std::string_view& line) {
    for (;;) {
      const std::size_t newline = buffer_.find('\n', start_);
      if (newline != std::string::npos) {
        line = std::string_view(buffer_).substr(start_, newline - start_);
        start_ = newline + 1;
        ++number_;
        return line.size() > kMaxRecordingLineBytes ? Got::kTooLong : Got::kLine;
      }
      if (buffer_.size() - start_ > kMaxRecordingLineBytes) {
        line = std::string_view(buffer_).substr(start_, kMaxRecordingLineBytes + 1);
        ++number_;
        return Got::kTooLong;
      }
      dropReadLines();
      // A followed file's last line may be half written: its rest is waited for.
      if (file_ && !atEnd_) {
        char block[kBlock];
        std::size_t count = 0;
        switch (file_->read(block, sizeof block, count)) {
          case FollowedFile::Got::kData:
            buffer_.append(block, count);
            continue;
          case FollowedFile::Got::kEnd:
            atEnd_ = true;
            break;
          case FollowedFile::Got::kStopped:
            return Got::kEnd;
          case FollowedFile::Got::kFault:
            return Got::kUnreadable;
        }
      }
      if (atEnd_) {
        // What a pipe keeps for a return stays before start_.
        if (buffer_.size() == start_) return Got::kEnd;
        line = std::string_view(buffer_).substr(start_);
        start_ = buffer_.size();
        ++number_;
        return Got::kCut;
      }
      char block[kBlock];
      const std::ptrdiff_t count = in_->read(block, sizeof block);
      if (count < 0) return Got::kUnreadable;
      buffer_.append(block, static_cast<std::size_t>(count));
      if (count == 0) atEnd_ = true;
    }
  }
  // The number of the line last returned, from 1.
  std::int64_t number() const { return number_; }
  // The followed file, or null.
  FollowedFile* file() const { return file_.get(); }
  // The byte offset in the stream of the next line.
  std::int64_t offset() const { return consumed_ + static_cast<std::int64_t>(start_); }

  // Lines from `offset` on are to stay readable again; -1: none need to.
  void keepFrom(std::int64_t offset) {
    // A pipe's buffer takes what it keeps and a block or two more, once: grown by doubling it
    // would come to hold twice that.
    if (!seekable_ && keepFrom_ < 0 && offset >= 0) buffer_.reserve(kMaxKeptBytes + 4 * kBlock);
    keepFrom_ = offset;
    if (keepFrom_ >= 0 && keepFrom_ < consumed_) keepFrom_ = consumed_;
  }
  // The earliest offset that can be read again: 0 for a file that can be seeked.
  std::int64_t readableFrom() const { return seekable_ ? 0 : consumed_; }

  // The last `most` bytes of a source that can be seeked, into `out`, with where they start; the
  // source then reads on where it was. False for any other.
  bool tail(std::size_t most, std::string& out, std::int64_t& from) {
    if (file_ || !seekable_) return false;
    const std::int64_t size = in_->size();
    if (size < 0) return false;
    const std::int64_t here = consumed_ + static_cast<std::int64_t>(buffer_.size());
    from = std::max<std::int64_t>(0, size - static_cast<std::int64_t>(most));
    if (!in_->seekTo(from)) return false;
    out.resize(static_cast<std::size_t>(size - from));
    std::size_t got = 0;
    while (got < out.size()) {
      const std::ptrdiff_t count = in_->read(out.data() + got, out.size() - got);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    out.resize(got);
    return in_->seekTo(here) && got > 0;
  }

  // A second source over the same bytes, read from their start, this one reading on where it
  // was; nothing for a pipe or a followed file.
  std::unique_ptr<ByteSource> twin() {
    if (file_ || !seekable_) return nullptr;
    const std::int64_t here = consumed_ + static_cast<std::int64_t>(buffer_.size());
    auto bytes = std::make_shared<SharedSource::Bytes>(SharedSource::Bytes{std::move(in_), here});
    in_ = std::make_unique<SharedSource>(bytes, here);
    return std::make_unique<SharedSource>(std::move(bytes), 0);
  }

  // Reads on from `offset`, as line `number` + 1; false when the stream cannot go back there.
  bool moveTo(std::int64_t offset, std::int64_t number) {
    if (seekable_) {
      if (!in_->seekTo(offset)) return false;
      buffer_.clear();
      start_ = 0;
      consumed_ = offset;
      atEnd_ = false;
    } else {
      const std::int64_t end = consumed_ + static_cast<std::int64_t>(buffer_.size());
      if (offset < consumed_ || offset > end) return false;
      start_ = static_cast<std::size_t>(offset - consumed_);
    }
    number_ = number;
    return true;
  }

 private:
  // Drops the lines read from the buffer, but for those a pipe must keep: up to kMaxKeptBytes,
  // the newest, so that a return to a recent place stays in reach however long the pipe.
  void dropReadLines() {
    std::size_t drop = start_;
    if (!seekable_ && keepFrom_ >= 0) {
      const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(keepFrom_ - consumed_, 0));
      drop = std::min(drop, keep);
      if (buffer_.size() - drop > kMaxKeptBytes)
        drop = std::min(start_, buffer_.size() - kMaxKeptBytes);
    }
    buffer_.erase(0, drop);
    start_ -= drop;
    consumed_ += static_cast<std::int64_t>(drop);
  }

  static constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 20;
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  std::unique_ptr<ByteSource> in_;
  std::unique_ptr<FollowedFile> file_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::int64_t consumed_ = 0;  // the offset of buffer_'s first byte
  std::int64_t keepFrom_ = -1;
  bool seekable_ = false;
  bool atEnd_ = false;
  std::int64_t number_ = 0;
};

RecordingReader::RecordingReader(std::unique_ptr<ByteSource> in, std::string name)
    : lines_(std::make_unique<Lines>(std::move(in))), name_(std::move(name)) {}

RecordingReader::RecordingReader(std::unique_ptr<FollowedFile> file, std::string name)
    : lines_(std::make_unique<Lines>(std::move(file))), name_(std::move(name)) {}

RecordingReader::~RecordingReader() = default;

bool RecordingReader::following() const {
  return lines_->file() != nullptr && lines_->file()->following();
}

void RecordingReader::whileWaiting(std::function<bool()> keepWaiting) {
  if (lines_->file() != nullptr) lines_->file()->whileWaiting(std::move(keepWaiting));
}

bool RecordingReader::stopped() const {
  return lines_->file() != nullptr && lines_->file()->stopped();
}

std::unique_ptr<RecordingReader> RecordingReader::fromText(std::string_view text) {
  return std::make_unique<RecordingReader>(
      std::unique_ptr<ByteSource>(std::make_unique<TextSource>(std::string(text))));
}

bool RecordingReader::fail(std::int64_t line, std::string what) {
  if (!error_) error_ = RecordingError{line, std::move(what)};
  return false;
}

std::unique_ptr<RecordingReader> RecordingReader::readAgain() {
  if (failed()) return nullptr;
  auto source = lines_->twin();
  if (!source) return nullptr;
  auto again = std::make_unique<RecordingReader>(std::move(source), name_);
  again->limit_ = limit_;
  if (!again->readHeader()) return nullptr;
  return again;
}

RecordingReader::Position RecordingReader::position() const {
  return Position{lines_->offset(), lines_->number(), lastFrame_, next_, ended_, sawRecord_};
}

void RecordingReader::keepReadableFrom(const Position& position) {
  lines_->keepFrom(position.offset);
}

bool RecordingReader::canReturnTo(const Position& position) const {
  return position.offset >= lines_->readableFrom();
}

bool RecordingReader::returnTo(const Position& position) {
  if (failed() || !lines_->moveTo(position.offset, position.line)) return false;
  lastFrame_ = position.lastFrame;
  next_ = position.next;
  ended_ = position.ended;
  sawRecord_ = position.sawRecord;
  return true;
}

std::optional<std::int64_t> RecordingReader::endLineAhead() {
  // Room for the end line and plenty of comments after it.
  static constexpr std::size_t kTailBytes = 16 * kMaxRecordingLineBytes;
  std::string tail;
  std::int64_t from = 0;
  if (failed() || !lines_->tail(kTailBytes, tail, from)) return std::nullopt;
  std::string_view text(tail);
  // Whole lines only: the reader leaves out a last line without its newline, and the first line
  // of a tail that starts inside the file may be the end of a longer one.
  text = text.substr(0, text.rfind('\n') + 1);
  if (from > 0) {
    const std::size_t first = text.find('\n');
    text = first == std::string_view::npos ? std::string_view() : text.substr(first + 1);
  }
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    text.remove_suffix(1);                           // the newline
    const std::size_t start = text.rfind('\n') + 1;  // 0 when there is no other
    std::string_view line = text.substr(start);
    text = text.substr(0, start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (firstBinaryByte(line) >= 0) return std::nullopt;
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.empty()) continue;
    if (!splitFields(line, fields) || fields.size() != 2 || fields[0] != "end") return std::nullopt;
    const auto frame = parseCount(fields[1], kMaxRecordingFrame);
    if (!frame) return std::nullopt;
    return std::min(*frame, limit_);
  }
  return std::nullopt;
}

bool RecordingReader::readHeader() {
  if (headerRead_) return !failed();
  headerRead_ = true;
  if (!readRecord()) {
    if (failed()) return false;
    if (lines_->number() == 0) return fail(1, "the file is empty, expected \"slivo-recording 1\"");
    if (!haveClock_) return fail(lines_->number(), "no clock line in the file");
  }
  return true;
}

const RecordingRecord* RecordingReader::peek() {
  if (!headerRead_ && !readHeader()) return nullptr;
  if (next_) return &*next_;
  if (failed() || ended_) return nullptr;
  if (!readRecord()) return nullptr;
  return &*next_;
}

bool RecordingReader::readRecord() {
  for (;;) {
    std::string_view line;
    const Lines::Got got = lines_->next(line);
    const std::int64_t number = lines_->number();
    switch (got) {
      case Lines::Got::kEnd:
        return false;
      case Lines::Got::kUnreadable:
        if (lines_->file() != nullptr) return fail(0, lines_->file()->fault());
        return fail(0, "cannot read the file");
      case Lines::Got::kTooLong: {
        const int byte = firstBinaryByte(line);
        if (byte >= 0) return fail(number, binaryData(static_cast<unsigned char>(byte)));
        return fail(number, "longer than " + std::to_string(kMaxRecordingLineBytes) + " bytes");
      }
      case Lines::Got::kCut:
        // Half a line is what a crash, a kill or a full disk leaves; the first line is never one.
        if (number > 1) {
          warning_ = "line " + std::to_string(number) +
                     ": the last line has no newline, so it was left out (the recording was "
                     "cut short)";
          return false;
        }
        break;
      case Lines::Got::kLine:
        break;
    }
    parsed_.reset();
    if (!parseLine(number, line)) return false;
    if (!parsed_) continue;
    RecordingRecord record = *parsed_;
    if (seen_) seen_(record);
    if (record.frame > limit_) {
      record = RecordingRecord{RecordingRecord::Kind::kEnd, limit_, {}, {}};
      ended_ = true;
      next_ = record;
      return true;
    }
    next_ = record;
    if (record.kind == RecordingRecord::Kind::kEnd) {
      ended_ = true;
      // Nothing more is coming: what follows is read as far as it was written.
      if (lines_->file() != nullptr) lines_->file()->stopFollowing();
      // Nothing but comments may follow: read on to find out.
      std::optional<RecordingRecord> end = std::move(next_);
      next_.reset();
      if (readRecord() || failed()) {
        next_.reset();
        return false;
      }
      next_ = std::move(end);
    }
    return true;
  }
}

bool RecordingReader::parseLine(std::int64_t number, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on another system
  // Editors that save UTF-8 may put a byte-order mark first.
  if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (const int byte = firstBinaryByte(line); byte >= 0) {
    return fail(number, binaryData(static_cast<unsigned char>(byte)));
  }
  const std::size_t hash = line.find('#');
  const bool hadComment = hash != std::string_view::npos;
  if (hadComment) line = line.substr(0, hash);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);

  if (number == 1) {
    if (line == "slivo-recording 1") return true;
    if (line.substr(0, 16) == "slivo-recording ") {
      fail(number, "unknown version " + quoted(line.substr(16)) + ", this program reads 1");
    } else {
      fail(number,
           "not a recording: the first line must be \"slivo-recording 1\", not " + quoted(line));
    }
    return false;
  }
  if (line.empty()) return true;
  if (!splitFields(line, fields_)) {
    fail(number, line.find('\t') != std::string_view::npos
                     ? "fields must be separated by single spaces, not tabs"
                     : "fields must be separated by single spaces");
    return false;
  }
  const std::string_view name = fields_[0];
  if (name == "clock") return parseClockLine(number);
  if (name == "speed") return parseSpeedLine(number);
  if (name == "keys") return parseKeysLine(number);
  if (name == "key" || name == "stick" || name == "button" || name == "check" || name == "end") {
    return parseFramed(number, name, hadComment);
  }
  if (name == "slivo-recording") {
    fail(number, "the header is repeated");
  } else {
    fail(number, "unknown record " + quoted(name));
  }
  return false;
}

bool RecordingReader::expectFields(std::int64_t number, std::size_t count, const char* usage) {
  if (fields_.size() == count) return true;
  fail(number, std::string("expected \"") + usage + "\"");
  return false;
}

bool RecordingReader::parseClockLine(std::int64_t number) {
  if (!expectFields(number, 2, "clock HH:MM:SS.hh")) return false;
  if (haveClock_) {
    fail(number, "a second clock line");
    return false;
  }
  auto hundredths = parseClock(fields_[1]);
  if (!hundredths) {
    fail(number, "bad clock " + quoted(fields_[1]) + ", expected HH:MM:SS.hh");
    return false;
  }
  clock_.hundredths = *hundredths;
  haveClock_ = true;
  return true;
}

bool RecordingReader::parseSpeedLine(std::int64_t number) {
  if (!expectFields(number, 2, "speed FRAMES-A-SECOND")) return false;
  if (speed_) {
    fail(number, "a second speed line");
    return false;
  }
  // The pace is set before the first frame is played.
  if (!beforeTheFirstRecord(number, "speed")) return false;
  auto speed = readSpeed(fields_[1]);
  if (!speed) {
    fail(number,
         "bad speed " + quoted(fields_[1]) + ", expected a number from 0.001 to 1000000000");
    return false;
  }
  speed_ = *speed;
  return true;
}

bool RecordingReader::beforeTheFirstRecord(std::int64_t number, std::string_view name) {
  if (!sawRecord_) return true;
  fail(number, "the " + std::string(name) + " line must come before the first record with a frame");
  return false;
}

bool RecordingReader::parseKeysLine(std::int64_t number) {
  if (!expectFields(number, 2, "keys modern")) return false;
  if (haveKeys_) {
    fail(number, "a second keys line");
    return false;
  }
  // The game is played with its settings from the start.
  if (!beforeTheFirstRecord(number, "keys")) return false;
  if (fields_[1] != "modern") {
    fail(number, "bad keys " + quoted(fields_[1]) + ", expected modern");
    return false;
  }
  settings_.modernKeys = true;
  haveKeys_ = true;
  return true;
}

bool RecordingReader::parseFramed(std::int64_t number, std::string_view name, bool hadComment) {
  static constexpr std::int64_t kMaxDigits = 999'999'999'999'999'999;
  if (ended_) {
    fail(number, quoted(name) + " after the end line");
    return false;
  }
  if (!haveClock_) {
    fail(number, "no clock line before the first " + std::string(name) + " line");
    return false;
  }
  if (fields_.size() < 2) {
    fail(number, "no frame number after " + std::string(name));
    return false;
  }
  auto frame = parseCount(fields_[1], kMaxDigits);
  if (!frame) {
    fail(number, "bad frame number " + quoted(fields_[1]));
    return false;
  }
  if (*frame > kMaxRecordingFrame) {
    fail(number, "frame " + std::to_string(*frame) +
                     " is past the last one a recording may have, " +
                     std::to_string(kMaxRecordingFrame) + " (2^40)");
    return false;
  }
  if (*frame < lastFrame_) {
    fail(number, "frame " + std::to_string(*frame) + " goes backwards (after frame " +
                     std::to_string(lastFrame_) + ")");
    return false;
  }
  bool ok = false;
  if (name == "key") {
    ok = parseKey(number, *frame, hadComment);
  } else if (name == "stick") {
    ok = parseStick(number, *frame);
  } else if (name == "button") {
    ok = parseButton(number, *frame);
  } else if (name == "check") {
    ok = parseCheck(number, *frame);
  } else {
    ok = expectFields(number, 2, "end FRAME");
    if (ok) parsed_ = RecordingRecord{RecordingRecord::Kind::kEnd, *frame, {}, {}};
  }
  if (ok) {
    lastFrame_ = *frame;
    sawRecord_ = true;
  }
  return ok;
}

bool RecordingReader::parseKey(std::int64_t number, std::int64_t frame, bool hadComment) {
  if (fields_.size() == 2 && hadComment) {
    fail(number, "no key text (a # key is written \\x23)");
    return false;
  }
  if (!expectFields(number, 3, "key FRAME TEXT")) return false;
  std::string problem;
  auto bytes = unescapeKey(fields_[2], problem);
  if (!bytes) {
    fail(number, problem);
    return false;
  }
  if (bytes->size() > 2 || (bytes->size() == 2 && (*bytes)[0] != '\0')) {
    fail(number, "key " + quoted(fields_[2]) + " is not one character, nor \\x00 and a scan code");
    return false;
  }
  parsed_ =
      RecordingRecord{RecordingRecord::Kind::kEvent, frame, InputEvent::key(frame, *bytes), {}};
  return true;
}

bool RecordingReader::parseStick(std::int64_t number, std::int64_t frame) {
  if (!expectFields(number, 6, "stick FRAME AX AY BX BY")) return false;
  console::StickCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    auto count = parseCount(fields_[i + 2], 255);
    if (!count) {
      fail(number, "bad stick count " + quoted(fields_[i + 2]) + ", expected 0..255");
      return false;
    }
    counts[i] = static_cast<std::uint8_t>(*count);
  }
  parsed_ =
      RecordingRecord{RecordingRecord::Kind::kEvent, frame, InputEvent::stick(frame, counts), {}};
  return true;
}

bool RecordingReader::parseButton(std::int64_t number, std::int64_t frame) {
  if (!expectFields(number, 4, "button FRAME 1..4 0/1")) return false;
  auto button = parseCount(fields_[2], console::kButtons);
  if (!button || *button < 1) {
    fail(number, "bad button " + quoted(fields_[2]) + ", expected 1..4");
    return false;
  }
  auto down = parseCount(fields_[3], 1);
  if (!down) {
    fail(number, "bad button state " + quoted(fields_[3]) + ", expected 1 (down) or 0 (up)");
    return false;
  }
  parsed_ = RecordingRecord{RecordingRecord::Kind::kEvent,
                            frame,
                            InputEvent::buttonChange(frame, static_cast<int>(*button), *down == 1),
                            {}};
  return true;
}

bool RecordingReader::parseCheck(std::int64_t number, std::int64_t frame) {
  if (!expectFields(number, 3, "check FRAME HASH")) return false;
  auto hash = parseHash(fields_[2]);
  if (!hash) {
    fail(number, "bad hash " + quoted(fields_[2]) + ", expected 16 hex digits");
    return false;
  }
  parsed_ = RecordingRecord{RecordingRecord::Kind::kCheck, frame, {}, CheckPoint{frame, *hash}};
  return true;
}

std::optional<Recording> parseRecording(std::string_view text, RecordingError& error) {
  auto reader = RecordingReader::fromText(text);
  Recording recording;
  while (const RecordingRecord* record = reader->peek()) {
    switch (record->kind) {
      case RecordingRecord::Kind::kEvent:
        recording.events.push_back(record->event);
        break;
      case RecordingRecord::Kind::kCheck:
        recording.checks.push_back(record->check);
        break;
      case RecordingRecord::Kind::kEnd:
        recording.end = record->frame;
        break;
    }
    reader->pop();
  }
  if (reader->failed()) {
    error = reader->error();
    return std::nullopt;
  }
  recording.clock = reader->clock();
  recording.speed = reader->speed();
  recording.settings = reader->settings();
  recording.lastFrame = reader->lastFrame();
  recording.warning = reader->warning();
  return recording;
}

}  // namespace platform
