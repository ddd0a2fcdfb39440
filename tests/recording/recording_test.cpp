// SPDX-License-Identifier: GPL-2.0-or-later
// Recording files: what the parser refuses and where, what it accepts, the key escapes, and the
// writer read back.
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <vector>

#include "tests/support/generated_recording.h"

namespace platform {
namespace {

const std::string kHead = "slivo-recording 1\nclock 10:07:45.20\n";

// `line` is the line the error must name, counted from 1, and `says` only has to occur somewhere
// in its message, so the rest of the wording is free to change.
struct BadCase {
  const char* name;
  std::string text;
  int line;
  std::string says;
};

TEST(RecordingParser, RefusesMalformedFilesNamingTheLine) {
  // A file that ends without a clock is blamed on its last line: the header, a comment and a blank
  // line give 3. The case named binary passes its length, 10, because a string built from the bare
  // literal would stop at the zero byte and lose the part under test.
  const BadCase cases[] = {
      {"empty", "", 1, "empty"},
      {"no header", "clock 10:07:45.20\n", 1, "first line must be \"slivo-recording 1\""},
      {"junk before header", "# hi\nslivo-recording 1\n", 1, "first line must be"},
      {"unknown version", "slivo-recording 2\nclock 10:07:45.20\n", 1, "unknown version '2'"},
      {"no clock at all", "slivo-recording 1\n# nothing\n\n", 3, "no clock line in the file"},
      {"event before clock", "slivo-recording 1\nkey 0 N\nclock 10:07:45.20\n", 2,
       "no clock line before the first key line"},
      {"bad clock", "slivo-recording 1\nclock 24:00:00.00\n", 2, "bad clock '24:00:00.00'"},
      {"short clock", "slivo-recording 1\nclock 1:00:00.00\n", 2, "bad clock"},
      {"second clock", kHead + "clock 10:07:45.20\n", 3, "a second clock line"},
      {"zero speed", kHead + "speed 0\n", 3, "bad speed '0'"},
      {"negative speed", kHead + "speed -5\n", 3, "bad speed"},
      {"exponent speed", kHead + "speed 1e3\n", 3, "bad speed"},
      {"speed too slow to keep a clock", kHead + "speed 0.00000000000000000000000000001\n", 3,
       "bad speed"},
      {"second speed", kHead + "speed 20\nspeed 20\n", 4, "a second speed line"},
      {"unknown record", kHead + "key 1 H\njump 3\n", 4, "unknown record 'jump'"},
      {"repeated header", kHead + "slivo-recording 1\n", 3, "header is repeated"},
      // A setting this program does not have would make the replay play another game.
      {"unknown header line", kHead + "speed 20\ncolours mono\nkey 0 N\n", 4,
       "unknown record 'colours'"},
      {"keys of another kind", kHead + "keys classic\n", 3, "bad keys 'classic', expected modern"},
      {"keys without a value", kHead + "keys\n", 3, "expected \"keys modern\""},
      {"keys with two values", kHead + "keys modern modern\n", 3, "expected \"keys modern\""},
      {"second keys", kHead + "keys modern\nkeys modern\n", 4, "a second keys line"},
      {"keys after a record", kHead + "key 0 N\nkeys modern\n", 4,
       "the keys line must come before the first record with a frame"},
      {"bad frame", kHead + "key x1 H\n", 3, "bad frame number 'x1'"},
      {"signed frame", kHead + "key -1 H\n", 3, "bad frame number '-1'"},
      {"huge frame", kHead + "key 99999999999999999999 H\n", 3, "bad frame number"},
      {"frame past the limit", kHead + "key 1099511627777 H\n", 3,
       "frame 1099511627777 is past the last one a recording may have, 1099511627776 (2^40)"},
      {"end past the limit", kHead + "end 999999999999999999\n", 3, "past the last one"},
      {"tabs between fields", kHead + "key\t0\tN\n", 3,
       "fields must be separated by single spaces, not tabs"},
      {"not a recording says what it found", "hello\n", 1,
       "the first line must be \"slivo-recording 1\", not 'hello'"},
      {"byte-order mark then no header", "\xEF\xBB\xBFhello\n", 1, "not 'hello'"},
      {"speed after a record", kHead + "key 0 N\nspeed 20\n", 4,
       "the speed line must come before the first record with a frame"},
      {"line too long", kHead + "#" + std::string(5000, 'x') + "\n", 3, "longer than 4096 bytes"},
      {"endless line of zeros", kHead + std::string(10000, '\0'), 3, "binary data (byte 0x00)"},
      {"a huge name is cut in the message", kHead + std::string(4000, 'j') + " 3\n", 3,
       "unknown record '" + std::string(60, 'j') + "'..."},
      {"no frame", kHead + "end\n", 3, "no frame number after end"},
      {"frame backwards", kHead + "key 5 H\nstick 4 1 2 3 4\n", 4,
       "frame 4 goes backwards (after frame 5)"},
      {"check backwards", kHead + "check 9 0123456789ABCDEF\nkey 8 H\n", 4, "goes backwards"},
      {"record after end", kHead + "end 4\nkey 5 H\n", 4, "'key' after the end line"},
      {"second end", kHead + "end 4\nend 4\n", 4, "after the end line"},
      {"double space", kHead + "key  1 H\n", 3, "single spaces"},
      {"leading space", kHead + " key 1 H\n", 3, "single spaces"},
      {"escape cut short", kHead + "key 1 \\x4\n", 3, "key escape cut short"},
      {"backslash cut short", kHead + "key 1 \\\n", 3, "key escape cut short"},
      {"unknown escape", kHead + "key 1 \\q\n", 3, "unknown key escape '\\q'"},
      {"bad hex escape", kHead + "key 1 \\xZ1\n", 3, "bad key escape"},
      {"raw high byte", kHead + "key 1 \xC3\xA9\n", 3, "byte 0xC3 in a key must be written \\xC3"},
      {"two characters", kHead + "key 1 ab\n", 3, "not one character"},
      {"three bytes", kHead + "key 1 \\x00\\x48\\x00\n", 3, "not one character"},
      {"raw hash key", kHead + "key 1 #\n", 3, "a # key is written \\x23"},
      {"key without text", kHead + "key 1\n", 3, "expected \"key FRAME TEXT\""},
      {"stick count too big", kHead + "stick 1 0 0 0 256\n", 3, "bad stick count '256'"},
      {"stick too few", kHead + "stick 1 0 0 0\n", 3, "expected \"stick FRAME AX AY BX BY\""},
      {"button zero", kHead + "button 1 0 1\n", 3, "bad button '0'"},
      {"button five", kHead + "button 1 5 1\n", 3, "bad button '5'"},
      {"button state", kHead + "button 1 1 2\n", 3, "bad button state '2'"},
      {"short hash", kHead + "check 1 0123\n", 3, "bad hash '0123'"},
      {"hash not hex", kHead + "check 1 0123456789ABCDEG\n", 3, "bad hash"},
      {"end with extra", kHead + "end 4 5\n", 3, "expected \"end FRAME\""},
      {"binary", kHead + std::string("key 1 H\0\x01\n", 10), 3, "binary data (byte 0x00)"},
      {"binary in a comment", kHead + "# \x1B[2J\n", 3, "binary data (byte 0x1B)"},
      {"control byte in a name", kHead + "ke\x7Fy 1 H\n", 3, "binary data (byte 0x7F)"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh error for each case, so that a refusal that fills in nothing cannot pass on what the
    // case before it left.
    RecordingError error;
    EXPECT_FALSE(parseRecording(c.text, error).has_value());
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
    // The full text puts the line number in front of the message; the whole-file errors in the
    // next test carry no such prefix.
    EXPECT_EQ(error.text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error.text();
  }
}

TEST(RecordingParser, RefusesWholeFileFaultsWithoutALine) {
  RecordingError error;
  EXPECT_EQ(RecordingReader::open("no/such/dir/file.rec", error), nullptr);
  EXPECT_EQ(error.line, 0);
  EXPECT_EQ(error.text(), "cannot open: No such file or directory");

  // The same error object is used again on purpose: the second failure has to replace the first
  // message, not add to it.
  EXPECT_EQ(RecordingReader::open(".", error), nullptr);
  EXPECT_EQ(error.text(), "that is a folder, not a recording");
}

// A stream of `lines` comment lines of 4000 bytes between a header and a short game, made as it is
// read: a file of any length without the memory for it.
class LongFile final : public std::streambuf {
  // One '#', 3998 letters and the newline make 4000 bytes, just under the 4096 a line may have, so
  // the reader accepts it.
  inline static const std::string kCommentLine = '#' + std::string(3998, 'x') + '\n';

 public:
  // The header and the first two keys are loaded here, so underflow is first called when they are
  // used up.
  explicit LongFile(int lines) : lines_(lines) { refill(kHead + "key 0 N\nkey 0 \\r\n"); }

 protected:
  // `lines_` doubles as the state: above 0 it counts the comment lines still to come, at 0 the
  // closing records are due, and at -1 the stream has ended. With LongFile(2) the blocks are the
  // header, two comments, the closing records, then end of file.
  int_type underflow() override {
    if (lines_ > 0) {
      --lines_;
      refill(kCommentLine);
    } else if (lines_ == 0) {
      // Going to -1 is what makes the next call report the end; left at 0, the closing records
      // would be served again and again.
      --lines_;
      refill("key 5 H\nend 9\n");
    } else {
      return traits_type::eof();
    }
    // Returns the current character without consuming it, as underflow must; to_int_type keeps a
    // high byte from being taken for the end-of-file value.
    return traits_type::to_int_type(*gptr());
  }

 private:
  // Replaces the block and points the read area at it. The pointers have to be set after the move,
  // since the string's storage may have changed and the old ones would then point at freed memory.
  void refill(std::string text) {
    block_ = std::move(text);
    setg(block_.data(), block_.data(), block_.data() + block_.size());
  }
  int lines_;
  std::string block_;
};

TEST(RecordingReader, ReadsAFileOfAnyLengthRecordByRecord) {
  // std::istream does not own its buffer, so `buffer` is declared before the reader that takes the
  // stream: locals are destroyed in reverse order and the buffer outlives its user.
  auto buffer = std::make_unique<LongFile>(20000);  // 80 MB, more than the reader ever held
  auto stream = std::make_unique<std::istream>(buffer.get());
  RecordingReader reader(std::move(stream), "long.rec");
  ASSERT_TRUE(reader.readHeader()) << reader.error().text();
  std::vector<std::string> seen;
  // A null from peek means either the end of the records or a fault, which is why failed() is
  // asked after the loop.
  while (const RecordingRecord* record = reader.peek()) {
    seen.push_back(std::to_string(static_cast<int>(record->kind)) + " " +
                   std::to_string(record->frame));
    reader.pop();
  }
  EXPECT_FALSE(reader.failed()) << reader.error().text();
  // Each entry is the record's kind as a number and its frame: three keys at frames 0, 0 and 5,
  // then the end record at 9. The comment lines yield no records.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 0", "0 0", "0 5", "2 9"}));
  EXPECT_EQ(reader.lastFrame(), 9);
}

TEST(RecordingReader, FindsALateFaultWhenItGetsThereAndNothingAfterIt) {
  auto reader = RecordingReader::fromText(kHead + "key 0 N\nkey 3 H\nkey 2 G\nkey 9 F\n");
  ASSERT_TRUE(reader->readHeader());
  ASSERT_NE(reader->peek(), nullptr);
  reader->pop();
  ASSERT_NE(reader->peek(), nullptr);
  EXPECT_EQ(reader->peek()->frame, 3);
  reader->pop();
  EXPECT_EQ(reader->peek(), nullptr);
  ASSERT_TRUE(reader->failed());
  EXPECT_EQ(reader->error().text(), "line 5: frame 2 goes backwards (after frame 3)");
  // Asking again after a fault gives null again; the reader does not skip the bad line and go on
  // to the key at frame 9.
  EXPECT_EQ(reader->peek(), nullptr);

  // What follows the end line is read with it.
  auto ended = RecordingReader::fromText(kHead + "end 4\n# fine\n\nkey 5 H\n");
  EXPECT_EQ(ended->peek(), nullptr);
  EXPECT_EQ(ended->error().text(), "line 6: 'key' after the end line");
}

TEST(RecordingReader, StopsAtALimitAsIfTheEndLineSaidIt) {
  auto reader = RecordingReader::fromText(kHead + "key 0 N\nkey 30 H\nend 99\n");
  // The key at frame 30 lies past the limit, so the record after the first key is an end at 20,
  // neither that key nor the file's own end at 99.
  reader->limitFrames(20);
  ASSERT_NE(reader->peek(), nullptr);
  reader->pop();
  const RecordingRecord* end = reader->peek();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->kind, RecordingRecord::Kind::kEnd);
  EXPECT_EQ(end->frame, 20);
}

TEST(RecordingReader, ReadsTheEndLineAheadFromTheTailOfAFileOnly) {
  const std::string body = kHead + "key 0 N\nkey 30 H\n";
  // 3003 bytes with the newline, a size chosen for the two cases that differ only in how far
  // behind such comments the end line lies.
  const std::string longComment = "# " + std::string(3000, 'x') + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::int64_t> end;
  };
  // The expected value is the frame of the end line, or nothing where the tail does not settle it.
  // "end 99" without its newline gives nothing, as it could be the start of a longer number, while
  // a half-written comment after a whole end line does no harm.
  const std::vector<Case> cases = {
      {"an end line last", body + "end 99\n", 99},
      {"comments, blanks, CR and spaces after it", body + "end 99 # done\r\n\n  \n# bye\n", 99},
      {"a last line cut off after it", body + "end 99\n# half a comm", 99},
      {"far back behind comments",
       body + "end 7\n" +
           [&] {
             // 25 comments put about 75 KB behind the end line, which is out of reach of the look
             // at the tail; the next case, with two of them or about 6 KB, is within it.
             std::string many;
             for (int i = 0; i < 25; ++i)
               many += longComment;
             return many;
           }(),
       std::nullopt},
      {"behind a few long comments", body + "end 7\n" + longComment + longComment, 7},
      {"no end line", body, std::nullopt},
      {"the end line cut off", body + "end 99", std::nullopt},
      {"a record after it", body + "end 99\nkey 99 H\n", std::nullopt},
      {"a field too many", body + "end 99 100\n", std::nullopt},
      {"two spaces", body + "end  99\n", std::nullopt},
      {"not a number", body + "end 9x\n", std::nullopt},
      {"past the last frame", body + "end 1099511627777\n", std::nullopt},
      {"binary data after it", body + "end 99\n\x01\n", std::nullopt},
      {"only the header", "slivo-recording 1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = RecordingReader::fromText(c.text);
    EXPECT_EQ(text->endLineAhead(), c.end);
    // From a stream that can be seeked, as a file is; reading goes on where it was.
    RecordingReader file(std::make_unique<std::istringstream>(c.text));
    // The case with only the header has no clock line, so readHeader refuses it and there are no
    // records to look at.
    if (!file.readHeader()) continue;
    EXPECT_EQ(file.endLineAhead(), c.end);
    // Looking at the tail moves the stream, so the next record must still be the first key, at
    // frame 0. If the position were not put back, reading would go on from the end of the file.
    const RecordingRecord* first = file.peek();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame, 0);
  }
  // A limit counts as the end line.
  auto limited = RecordingReader::fromText(body + "end 99\n");
  // The file says 99, but the limit of 20 comes first and is what gets reported.
  limited->limitFrames(20);
  EXPECT_EQ(limited->endLineAhead(), 20);
}

TEST(RecordingReader, ReadsTheSameBytesAgainWithASecondReaderOfItsOwn) {
  // Some 230 KB: several of the reader's blocks, so that the two readers' reads interleave.
  const std::string text = slivo_test::generatedRecording(100000, 5, false);
  // Takes up to `most` records from where the reader stands and consumes them, so repeated calls
  // continue one another. An empty result means there is nothing left, or that the reader failed.
  const auto records = [](RecordingReader& reader, std::size_t most) {
    std::vector<std::string> seen;
    while (seen.size() < most) {
      const RecordingRecord* record = reader.peek();
      if (record == nullptr) break;
      seen.push_back(std::to_string(static_cast<int>(record->kind)) + " " +
                     std::to_string(record->frame));
      reader.pop();
    }
    return seen;
  };
  std::vector<std::string> whole;
  {
    auto alone = RecordingReader::fromText(text);
    // A single reader that runs through undisturbed gives the sequence the interleaved ones are
    // compared with.
    whole = records(*alone, SIZE_MAX);
  }
  // Guards the test itself: with too few records, the steps of 3000 and 7000 below would hardly
  // take turns.
  ASSERT_GT(whole.size(), 25000u);
  struct Case {
    const char* name;
    std::unique_ptr<RecordingReader> reader;
  };
  // A plain array rather than a vector, because a vector's initializer list copies its elements
  // and a unique_ptr cannot be copied.
  Case cases[] = {
      {"a text", RecordingReader::fromText(text)},
      {"a stream that can be seeked, as a file",
       std::make_unique<RecordingReader>(std::make_unique<std::istringstream>(text))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingReader& first = *c.reader;
    ASSERT_TRUE(first.readHeader());
    const std::vector<std::string> begun = records(first, 1000);
    // Marked after 1000 records have been consumed, so a later return must resume with the record
    // at index 1000.
    const RecordingReader::Position back = first.position();
    // The second reader starts from the beginning of the recording, not from where the first one
    // stands; `b` is therefore expected to match the whole sequence.
    auto second = first.readAgain();
    ASSERT_NE(second, nullptr);
    // In turns, a few thousand records at a time, the first going back once.
    std::vector<std::string> a = begun;
    std::vector<std::string> b;
    // Unequal steps make the readers change places: after one round the first has read 4000
    // records and the second 7000. A reader that finishes early adds nothing while the other runs
    // on, and the loop stops once both come back empty.
    for (bool more = true; more;) {
      const auto x = records(first, 3000);
      const auto y = records(*second, 7000);
      a.insert(a.end(), x.begin(), x.end());
      b.insert(b.end(), y.begin(), y.end());
      more = !x.empty() || !y.empty();
    }
    EXPECT_FALSE(first.failed());
    EXPECT_FALSE(second->failed());
    EXPECT_EQ(a, whole);
    EXPECT_EQ(b, whole);
    // The first reader has reached its end by now, and going back must work from there too.
    ASSERT_TRUE(first.returnTo(back));
    const auto again = records(first, SIZE_MAX);
    EXPECT_EQ(again, std::vector<std::string>(whole.begin() + 1000, whole.end()));
  }
  // A stream that cannot be read again has no second reader.
  auto buffer = std::make_unique<LongFile>(10);
  // LongFile does not override the seek functions, and the ones it inherits from std::streambuf
  // report failure, so this stream can only be read forwards, like a pipe.
  RecordingReader pipe(std::make_unique<std::istream>(buffer.get()), "a pipe");
  ASSERT_TRUE(pipe.readHeader());
  EXPECT_EQ(pipe.readAgain(), nullptr);
}

TEST(RecordingParser, ReadsEveryRecordWithCommentsBlankLinesAndCrLf) {
  // Only the first line ends in CR LF. The backslash and r after "key 0" are the written escape
  // for a carriage return, followed by a plain newline.
  const std::string text =
      "slivo-recording 1\r\n"
      "# recorded on a test machine\n"
      "clock 23:59:59.99   # just before midnight\n"
      "speed 25.5\n"
      "\n"
      "key 0 N\n"
      "key 0 \\r\n"
      "key 37 \\x00\\x48\n"
      "key 37 \\\\\n"
      "stick 52 200 128 0 255\n"
      "button 90 2 1\n"
      "button 91 2 0\n"
      "check 1200 0123456789abcdef\n"
      "end 1200\n"
      "# trailing comment\n";
  RecordingError error;
  auto recording = parseRecording(text, error);
  ASSERT_TRUE(recording.has_value()) << error.text();
  EXPECT_EQ(recording->clock.hundredths, 8639999);
  ASSERT_TRUE(recording->speed.has_value());
  EXPECT_EQ(*recording->speed, 25.5);
  EXPECT_EQ(recording->pace().framesPerSecond(), 25.5);
  // The key at frame 37 is a two-byte code that begins with a zero byte, so its length has to be
  // given; without it the view would be empty.
  const std::vector<InputEvent> events = {
      InputEvent::key(0, "N"),
      InputEvent::key(0, "\r"),
      InputEvent::key(37, std::string_view("\0\x48", 2)),
      InputEvent::key(37, "\\"),
      InputEvent::stick(52, {200, 128, 0, 255}),
      InputEvent::buttonChange(90, 2, true),
      InputEvent::buttonChange(91, 2, false),
  };
  EXPECT_EQ(recording->events, events);
  // The hash is written in lower case in the text and must still give the same number.
  EXPECT_EQ(recording->checks, (std::vector<CheckPoint>{{1200, 0x0123456789ABCDEFu}}));
  EXPECT_EQ(recording->end, 1200);
  EXPECT_EQ(recording->stopFrame(), 1200);
}

TEST(RecordingParser, AFileCutShortStopsAtItsLastWholeLine) {
  RecordingError error;
  auto recording =
      parseRecording(kHead + "key 0 N\nkey 0 \\r\nkey 40 H\nstick 41 1 2 3 4\n", error);
  ASSERT_TRUE(recording.has_value()) << error.text();
  EXPECT_FALSE(recording->end.has_value());
  EXPECT_FALSE(recording->speed.has_value());
  // Without a speed line the recording runs at the pace of the PC timer.
  EXPECT_TRUE(recording->pace().isPcTimer());
  // With no end line the last record decides where to stop, here the stick reading at frame 41.
  EXPECT_EQ(recording->stopFrame(), 41);
  EXPECT_EQ(recording->warning, "");

  auto bare = parseRecording(kHead, error);
  ASSERT_TRUE(bare.has_value());
  // With neither records nor an end line, playing stops at frame 0.
  EXPECT_EQ(bare->stopFrame(), 0);

  // Half a line, as a kill or a full disk leaves it: left out, with a warning naming it.
  for (const std::string cut : {"key ", "stick 41 1 2 3 4", "end 4"}) {
    SCOPED_TRACE(cut);
    auto cutShort = parseRecording(kHead + "key 0 N\nkey 0 \\r\nkey 40 H\n" + cut, error);
    ASSERT_TRUE(cutShort.has_value()) << error.text();
    // The cut line is dropped before it is judged: "end 4" after a key at frame 40 would go
    // backwards, and "key " lacks its fields, yet the recording is accepted with its three whole
    // keys.
    EXPECT_EQ(cutShort->events.size(), 3u);
    EXPECT_EQ(cutShort->stopFrame(), 40);
    EXPECT_EQ(cutShort->warning,
              "line 6: the last line has no newline, so it was left out (the recording was cut "
              "short)");
  }
}

TEST(RecordingParser, SkipsAByteOrderMarkAndReadsFramesUpToTheLimit) {
  RecordingError error;
  auto recording = parseRecording("\xEF\xBB\xBF" + kHead + "key 0 N\nend 1099511627776\n", error);
  ASSERT_TRUE(recording.has_value()) << error.text();
  EXPECT_EQ(recording->clock.hundredths, 3646520);
  // The limit itself, 2^40, is still allowed; the table of bad files holds the number one above
  // it.
  EXPECT_EQ(recording->end, kMaxRecordingFrame);
}

TEST(KeyEscapes, WriteWhatMustBeEscapedAndReadTheirOwnOutputBack) {
  // The writer uses only the two-digit hex form, even for the backslash and the carriage return,
  // which also have short forms that the parser reads.
  const std::pair<std::string, std::string> table[] = {
      {"H", "H"},        {"q", "q"},
      {" ", "\\x20"},    {"\\", "\\x5C"},
      {"#", "\\x23"},    {"\r", "\\x0D"},
      {"\x03", "\\x03"}, {"\x7F", "\\x7F"},
      {"\xE9", "\\xE9"}, {std::string("\0\x48", 2), "\\x00\\x48"},
  };
  for (const auto& [bytes, text] : table) {
    EXPECT_EQ(escapeKey(bytes), text);
    std::string error;
    EXPECT_EQ(unescapeKey(text, error), bytes) << error;
  }
  for (int byte = 0; byte < 256; ++byte) {
    const std::string bytes(1, static_cast<char>(byte));
    const std::string text = escapeKey(bytes);
    for (char c : text) {
      // A space would split the field, a '#' would start a comment, and control or high bytes
      // would be refused as raw. Where char is signed, bytes from 0x80 up are negative and fail
      // the first comparison.
      EXPECT_TRUE(c > ' ' && c < 0x7F && c != '#') << "byte " << byte;
    }
    std::string error;
    EXPECT_EQ(unescapeKey(text, error), bytes) << "byte " << byte;
  }
}

TEST(KeyEscapes, AcceptTheShortFormsAndEitherCaseOfHex) {
  const std::pair<std::string, std::string> table[] = {
      {"\\r", "\r"}, {"\\t", "\t"}, {"\\\\", "\\"}, {"\\x0d", "\r"}, {"\\xe9", "\xE9"}};
  for (const auto& [text, bytes] : table) {
    std::string error;
    EXPECT_EQ(unescapeKey(text, error), bytes) << text;
  }
}

TEST(RecordingWriter, WritesWhatTheParserReadsBack) {
  Recording original;
  original.clock.hundredths = 3646520;
  // 25.3 has no exact binary form, so the speed must be written in digits that read back to the
  // very same double.
  original.speed = 25.3;
  for (int byte = 0; byte < 256; ++byte) {
    // Every possible single byte goes through as a key, so each escape is tested inside a real
    // line as well.
    original.events.push_back(InputEvent::key(0, std::string(1, static_cast<char>(byte))));
  }
  original.events.push_back(InputEvent::key(3, std::string_view("\0\x4B", 2)));
  original.events.push_back(InputEvent::stick(3, {0, 127, 128, 255}));
  original.events.push_back(InputEvent::buttonChange(4, 1, true));
  original.events.push_back(InputEvent::buttonChange(9, 4, false));
  original.checks.push_back({9, 0xFEDCBA9876543210u});
  original.end = 12;
  original.lastFrame = 12;

  std::ostringstream out;
  RecordingWriter writer(out);
  writer.writeHeader(original.clock, original.pace());
  for (const InputEvent& event : original.events)
    writer.write(event);
  // Written after the events up to frame 9 and before the end at 12, since the parser refuses
  // frames that go backwards. The values repeat those stored in `original`, which the parsed
  // result is compared with.
  writer.writeCheck(9, 0xFEDCBA9876543210u);
  writer.writeEnd(12);
  EXPECT_TRUE(writer.good());

  const std::string text = out.str();
  // Fixes the order of the header: the clock, then the speed, then the first record.
  EXPECT_EQ(text.rfind(kHead + "speed 25.3\nkey 0 \\x00\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nkey 3 \\x00\\x4B\nstick 3 0 127 128 255\nbutton 4 1 1\n"
                      "button 9 4 0\ncheck 9 FEDCBA9876543210\nend 12\n"),
            std::string::npos);

  RecordingError error;
  auto parsed = parseRecording(text, error);
  ASSERT_TRUE(parsed.has_value()) << error.text();
  EXPECT_EQ(parsed->clock.hundredths, original.clock.hundredths);
  EXPECT_EQ(parsed->speed, original.speed);
  EXPECT_EQ(parsed->events, original.events);
  EXPECT_EQ(parsed->checks, original.checks);
  EXPECT_EQ(parsed->end, original.end);
}

TEST(RecordingWriter, LeavesOutThePcTimersSpeed) {
  std::ostringstream out;
  // A default Pace is the PC timer's, the same one a file without a speed line gets, so nothing is
  // lost by leaving the line out.
  RecordingWriter(out).writeHeader(console::TimeOfDay{5}, console::Pace());
  EXPECT_EQ(out.str(), "slivo-recording 1\nclock 00:00:00.05\n");
}

TEST(RecordingWriter, WritesALineForEachSettingThatIsNotItsDefault) {
  game::Settings modern;
  modern.modernKeys = true;
  const struct {
    game::Settings settings;
    std::string header;
  } cases[] = {
      {{}, "slivo-recording 1\nclock 00:00:00.05\n"},
      {modern, "slivo-recording 1\nclock 00:00:00.05\nkeys modern\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    RecordingWriter(out).writeHeader(console::TimeOfDay{5}, console::Pace(), c.settings);
    EXPECT_EQ(out.str(), c.header);
    RecordingError error;
    // A key is added so that the header is followed by a record, as in a real recording; the
    // settings must then come back equal, the default ones from a header without a keys line.
    auto parsed = parseRecording(out.str() + "key 0 N\n", error);
    ASSERT_TRUE(parsed.has_value()) << error.text();
    EXPECT_EQ(parsed->settings, c.settings) << c.header;
  }
  // Among the other header lines, and before comments and blank lines, it is read too.
  RecordingError error;
  // The keys line may stand before the speed line and carry a comment of its own; it only has to
  // come before the first record with a frame.
  auto parsed =
      parseRecording(kHead + "# play\n\nkeys modern   # with arrows\nspeed 20\nkey 0 N\n", error);
  ASSERT_TRUE(parsed.has_value()) << error.text();
  EXPECT_TRUE(parsed->settings.modernKeys);
}

TEST(RecordingClock, FormatsEveryField) {
  EXPECT_EQ(formatClock(console::TimeOfDay{0}), "00:00:00.00");
  // 10 hours, 7 minutes and 45 seconds are 36465 seconds, or 3646500 hundredths, and the last 20
  // become the fraction.
  EXPECT_EQ(formatClock(console::TimeOfDay{3646520}), "10:07:45.20");
  // The last hundredth of a day, one below 24 * 3600 * 100 = 8640000.
  EXPECT_EQ(formatClock(console::TimeOfDay{8639999}), "23:59:59.99");
}

}  // namespace
}  // namespace platform
