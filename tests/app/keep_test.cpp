// SPDX-License-Identifier: GPL-2.0-or-later
// The kept games: which runs the folder keeps, the table proved by replaying every file, and the
// files planted in the folder that are refused, each with its line.
#include "app/keep/kept_games.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "platform/shared/screen_dump.h"
#include "tests/support/generated_recording.h"
#include "tests/support/scripted_machine.h"
#include "tests/support/temp_folder.h"

namespace app::keep {
namespace {

// A table of runs of one game each, oldest first, with these scores; -1 for a run that did not
// hold.
Table runsScoring(const std::vector<int>& scores) {
  Table table;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    KeptRun run;
    char name[64];
    std::snprintf(name, sizeof name, "20260101-%06zu-1.slivo", i);
    run.file = name;
    run.held = scores[i] >= 0;
    // A run that did not hold stays in the table without a game, so the indexes of the runs after
    // it do not shift. The index i goes into the game too, which lets a test tell which run a
    // ranked game came from.
    if (run.held) run.games.push_back(KeptGame{run.file, i, 1, 10, scores[i], 1.0});
    table.runs.push_back(run);
  }
  return table;
}

// Gives 0, 10, 20 and so on: no two scores are equal, so in the cases built from it the order
// never depends on how ties are settled.
std::vector<int> rising(int count) {
  std::vector<int> scores;
  for (int i = 0; i < count; ++i)
    scores.push_back(10 * i);
  return scores;
}

// Each case compares the indexes runsKept leaves unmarked with a list worked out by hand. What
// stays is the union of the runs with the ten best games and the last twenty runs; where the two
// overlap, fewer than thirty remain.
TEST(KeptRuns, TheBestTenAndTheLastTwentyAreKept) {
  struct Case {
    const char* what;
    std::vector<int> scores;
    std::vector<std::size_t> removed;  // the runs pruned
  };
  // Scores 390 down to 0: the best games are in the oldest runs, so the two groups that are kept
  // do not overlap.
  std::vector<int> falling = rising(40);
  std::reverse(falling.begin(), falling.end());
  std::vector<int> tied(35, 100);
  std::vector<int> brokenBest = falling;
  brokenBest[0] = -1;  // the best run's file did not hold: it counts for nothing
  std::vector<std::size_t> tenToNineteen, elevenToNineteen, fiveFirst;
  // For the forty falling scores, runs 0 to 9 are the best and 20 to 39 the last twenty, which
  // leaves 10 to 19 to go.
  for (std::size_t i = 10; i < 20; ++i)
    tenToNineteen.push_back(i);
  // For twenty-five rising scores the last twenty are runs 5 to 24, and the ten best, 15 to 24,
  // lie among them, so only 0 to 4 go.
  for (std::size_t i = 0; i < 5; ++i)
    fiveFirst.push_back(i);
  // With run 0 not held, the ten best move along by one to runs 1 to 10. The gap before run 20 is
  // then 11 to 19, and run 0 goes as well, being neither among the best nor among the last.
  for (std::size_t i = 11; i < 20; ++i)
    elevenToNineteen.push_back(i);
  // In the case of ties, thirty-five equal scores make runs 0 to 9 the best and 15 to 34 the last
  // twenty, so 10 to 14 go.
  const Case cases[] = {
      {"fewer than thirty runs: all kept", rising(12), {}},
      {"the best are the last: twenty kept", rising(25), fiveFirst},
      {"the best are the oldest: thirty kept", falling, tenToNineteen},
      {"ties: the earlier games are the better", std::vector<int>(tied), {10, 11, 12, 13, 14}},
      {"a run that did not hold is no best", brokenBest,
       [&] {
         std::vector<std::size_t> r{0};
         r.insert(r.end(), elevenToNineteen.begin(), elevenToNineteen.end());
         return r;
       }()},
  };
  for (const Case& c : cases) {
    const Table table = runsScoring(c.scores);
    const std::vector<bool> kept = runsKept(table);
    std::vector<std::size_t> removed;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (!kept[i]) removed.push_back(i);
    }
    EXPECT_EQ(removed, c.removed) << c.what;
    EXPECT_LE(std::count(kept.begin(), kept.end(), true), 30) << c.what;
  }
}

TEST(KeptRuns, TheBestGamesComeInScoreOrderTheEarlierFirst) {
  Table table = runsScoring({50, 80, 50, -1, 80});
  // Run 2 gets a second game, of 90, so that one run appears twice in the ranking, once at the top
  // and once at the bottom.
  table.runs[2].games.push_back(KeptGame{table.runs[2].file, 2, 2, 10, 90, 1.0});
  const std::vector<KeptGame> best = bestGames(table, 10);
  std::vector<std::pair<std::size_t, int>> order;
  for (const KeptGame& g : best)
    order.emplace_back(g.run, g.number);
  // By score this is 90, 80, 80, 50, 50. Run 1 comes before run 4 and run 0 before run 2 because
  // they are earlier, and run 3, which did not hold, is absent although ten games were asked for.
  const std::vector<std::pair<std::size_t, int>> expected{{2, 2}, {1, 1}, {4, 1}, {0, 1}, {2, 1}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(bestGames(table, 2).size(), 2u);
}

TEST(KeptRuns, LengthsAndRanksAreWritten) {
  // Parts of a second are cut off, not rounded: 59.9 gives 00:59. The hours appear only from 3600
  // on, without a leading zero, and 36061 is ten hours, one minute and one second.
  const std::pair<double, const char*> lengths[] = {{0, "00:00"},      {59.9, "00:59"},
                                                    {61, "01:01"},     {3599, "59:59"},
                                                    {3600, "1:00:00"}, {36061, "10:01:01"}};
  for (const auto& [seconds, text] : lengths)
    EXPECT_EQ(formatLength(seconds), text) << seconds;
  // 11, 12 and 13 take "th" in spite of their last digit, while 21 and 102 follow theirs.
  const std::pair<std::size_t, const char*> ranks[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                       {4, "4th"},   {11, "11th"}, {12, "12th"},
                                                       {13, "13th"}, {21, "21st"}, {102, "102nd"}};
  for (const auto& [n, text] : ranks)
    EXPECT_EQ(ordinal(n), text);
}

TEST(KeptRuns, OnlyRunNamesAreRuns) {
  // Each refused name breaks one part of the pattern: no last number, another ending, a date of
  // seven digits, a wrong separator, a letter in the date, a last number of eleven digits, and a
  // letter in the last number.
  const std::pair<const char*, bool> names[] = {
      {"20260102-100745-1234.slivo", true}, {"20260102-100745-1.slivo", true},
      {"20260102-100745-.slivo", false},    {"20260102-100745-12.rec", false},
      {"2026012-100745-12.slivo", false},   {"20260102_100745-12.slivo", false},
      {"x0260102-100745-12.slivo", false},  {"20260102-100745-12345678901.slivo", false},
      {"20260102-100745-1a.slivo", false}};
  for (const auto& [name, run] : names)
    EXPECT_EQ(isRunName(name), run) << name;
}

// A generated run replayed through the recorder: a kept file as a live run writes it, with a check
// at every game over.
std::string keptRecording(long long frames, unsigned seed, std::int32_t* highest = nullptr) {
  auto reader =
      platform::RecordingReader::fromText(slivo_test::generatedRecording(frames, seed, false));
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns a string.
  EXPECT_TRUE(reader->readHeader());
  platform::HeadlessFrontend headless(reader->pace());
  std::ostringstream out;
  platform::StreamLineSink lines(out);
  Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  // The session keeps a pointer to lines, and the callback below refers to best, so both have to
  // outlive runSession even though the session itself is moved into it.
  session.record = &lines;
  std::int32_t best = 0;
  session.onGameOver = [&](const GameOver& over, const game::GameState&) {
    best = std::max(best, over.score);
  };
  runSession(headless, std::move(session));
  // This stays 0 when no game ended or none scored, so a caller that needs a real score has to
  // check for more than 0.
  if (highest != nullptr) *highest = best;
  return out.str();
}

// Gives each test a temporary root of its own. The games folder below it is only named here, not
// made, so a test can open it as new or put something else in its place first.
class KeptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    path_ = root_ + "/state/slivo/games";
  }

  // An ofstream makes no folders and a failure is not reported here, so the folder has to be
  // opened, and thereby made, before this is called. The temporary stream closes at the end of the
  // statement, so the text is in the file when the call returns.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path_ + "/" + name) << text;
  }
  // The refusal lines that name `name`.
  static int linesNaming(const Table& table, const std::string& name) {
    // The quotes are part of what is searched for, so a name that is only a piece of a longer one
    // does not count.
    return static_cast<int>(std::count_if(
        table.refusals.begin(), table.refusals.end(),
        [&](const std::string& line) { return line.find("'" + name + "'") != std::string::npos; }));
  }

  slivo_test::TempFolder folder_{"slivo-keep-"};
  std::string root_;
  std::string path_;
};

TEST_F(KeptFolder, IsMadePrivateAndARunIsListedWithItsScore) {
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  std::int32_t highest = 0;
  const std::string text = keptRecording(3000, 5, &highest);
  // A score of 0 would prove little, as it could be listed without a game having been scored at
  // all.
  ASSERT_GT(highest, 0);
  auto run = folder->startRun(error);
  ASSERT_TRUE(run) << error;
  run->lines().writeLine(text);
  EXPECT_FALSE(run->failure());

  const Table table = folder->read();
  // The message is evaluated only when the check fails, which is just when there is a first
  // refusal to show.
  EXPECT_TRUE(table.refusals.empty()) << table.refusals.front();
  ASSERT_EQ(table.runs.size(), 1u);
  EXPECT_TRUE(table.runs[0].held);
  EXPECT_EQ(table.runs[0].file, run->name());
  const std::vector<KeptGame> best = bestGames(table, kBestGames);
  ASSERT_FALSE(best.empty());
  EXPECT_EQ(best[0].score, highest);
  const std::string listed = formatTable(table, false);
  EXPECT_NE(listed.find(run->name() + " game "), std::string::npos) << listed;
  // The spaces on both sides keep the score from being found inside a longer number.
  EXPECT_NE(listed.find(" " + std::to_string(highest) + " "), std::string::npos) << listed;
}

TEST_F(KeptFolder, EachGameStartsTheFrameAfterTheLastGameOversWaitEnded) {
  // The same text is played twice: plainly, to learn what each frame showed and when the games
  // ended, and then through the folder, whose start frames are held against that.
  const std::string text = keptRecording(3000, 5);
  // The page at every frame, and the game overs' frames, from a plain replay.
  std::vector<std::string> pages;
  std::vector<std::int64_t> gameOvers;
  {
    slivo_test::ScriptedMachine machine;
    machine.onPoll = [&](std::int64_t frame) {
      // At the poll of frame N the list grows to N entries and the page last shown goes into entry
      // N-1, so pages[i] is the picture of frame i. The frame must be at least 1 for back() to
      // exist.
      pages.resize(static_cast<std::size_t>(frame));
      pages.back() = platform::screenDump(machine.lastPage, machine.lastCursor);
    };
    Session session;
    session.replay = platform::RecordingReader::fromText(text);
    session.watching = app::makeReplayStack;
    session.onGameOver = [&](const GameOver& over, const game::GameState&) {
      gameOvers.push_back(over.frame);
    };
    runSession(machine, std::move(session));
  }
  // Three game overs give at least two later games whose start can be compared.
  ASSERT_GE(gameOvers.size(), 3u);
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  auto run = folder->startRun(error);
  ASSERT_TRUE(run) << error;
  run->lines().writeLine(text);
  const Table table = folder->read();
  ASSERT_EQ(table.runs.size(), 1u);
  const std::vector<KeptGame>& games = table.runs[0].games;
  // One listed game for each game over makes games[i] and gameOvers[i] the same game, which the
  // loop below relies on.
  ASSERT_EQ(games.size(), gameOvers.size());
  EXPECT_EQ(games[0].startFrame, 0);
  const auto waiting = [&](std::int64_t frame) {
    // at() throws for a frame beyond the replay, so a wrong start frame fails the test instead of
    // reading outside the list.
    return pages.at(static_cast<std::size_t>(frame)).find("SEI MORTO") != std::string::npos;
  };
  for (std::size_t i = 1; i < games.size(); ++i) {
    SCOPED_TRACE("game " + std::to_string(games[i].number));
    const std::int64_t start = games[i].startFrame;
    EXPECT_EQ(games[i].number, static_cast<int>(i + 1));
    // Game over N-1 showed its message from its frame up to the frame before, and no longer then.
    EXPECT_GT(start, gameOvers[i - 1]);
    EXPECT_TRUE(waiting(start - 1));
    EXPECT_FALSE(waiting(start));
    EXPECT_LT(start, gameOvers[i]);
  }
}

TEST_F(KeptFolder, AnEditedFileIsLeftOutWithItsLine) {
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  const std::string text = keptRecording(3000, 5);
  write("20260101-100000-1.slivo", text);
  // A key moved: the game plays otherwise, and its checks no longer hold.
  std::string moved = text;
  const std::size_t at = moved.find("\nkey 40 ");
  ASSERT_NE(at, std::string::npos);
  // The 8 characters are the newline and "key 40 ", and the new text is as long. The newline ties
  // the match to the start of a line.
  moved.replace(at, 8, "\nkey 41 ");
  write("20260101-100000-2.slivo", moved);
  // The check lines taken out: its scores are not proved.
  std::string unchecked;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("check ")) unchecked += line + "\n";
  }
  write("20260101-100000-3.slivo", unchecked);
  write("20260101-100000-4.slivo", "slivo-recording 1\nclock 10:00:00.00\nkey x H\n");
  // Everything before the last line is a good recording, yet the whole file has to be refused, not
  // just its end.
  write("20260101-100000-5.slivo", text + "nonsense\n");

  const Table table = folder->read();
  // Refused files still take their place among the runs, in the order of their names; the loop
  // below uses this to find file -2 at index 1.
  ASSERT_EQ(table.runs.size(), 5u);
  EXPECT_TRUE(table.runs[0].held);
  for (int i = 2; i <= 5; ++i) {
    const std::string name = "20260101-100000-" + std::to_string(i) + ".slivo";
    EXPECT_EQ(linesNaming(table, name), 1) << name;
    EXPECT_FALSE(table.runs[static_cast<std::size_t>(i - 1)].held) << name;
  }
  for (const KeptGame& game : bestGames(table, kBestGames))
    EXPECT_EQ(game.file, "20260101-100000-1.slivo");
}

TEST_F(KeptFolder, PlantedFilesAreRefusedInBoundedTime) {
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  const std::string good = "20260101-100000-1.slivo";
  write(good, keptRecording(1000, 3));
  const std::string link = "20260101-100000-2.slivo", fifo = "20260101-100000-3.slivo",
                    huge = "20260101-100000-4.slivo", endless = "20260101-100000-5.slivo",
                    target = root_ + "/elsewhere";
  std::ofstream(target) << "kept outside";
  // Reading through this link would never reach an end.
  ASSERT_EQ(::symlink("/dev/zero", (path_ + "/" + link).c_str()), 0);
  // An ordinary open of a pipe for reading waits until somebody opens it for writing, which nobody
  // does here.
  ASSERT_EQ(::mkfifo((path_ + "/" + fifo).c_str(), 0600), 0);
  ASSERT_EQ(::truncate((path_ + "/" + huge).c_str(), 0), -1);  // not there yet
  {
    std::ofstream(path_ + "/" + huge);
    // Lengthening the file this way puts it one byte over the limit without writing its contents.
    ASSERT_EQ(::truncate((path_ + "/" + huge).c_str(), kMaxBytes + 1), 0);
  }
  // A few bytes that ask for more frames than the table replays.
  write(endless,
        "slivo-recording 1\nclock 10:00:00.00\nkey 0 N\nkey 0 \\r\nkey 1000000000 H\n"
        "check 1000000000 0123456789ABCDEF\n");
  // A link to a file outside: not followed when reading, not written through when pruning.
  const std::string outside = "20260101-100000-6.slivo";
  ASSERT_EQ(::symlink(target.c_str(), (path_ + "/" + outside).c_str()), 0);

  const Table table = folder->read();
  // Nothing measures the time: that read() came back at all shows that no planted file held it up.
  for (const std::string& name : {link, fifo, huge, endless, outside})
    EXPECT_EQ(linesNaming(table, name), 1) << name;
  EXPECT_EQ(linesNaming(table, good), 0);
  ASSERT_FALSE(bestGames(table, 1).empty());
  EXPECT_EQ(bestGames(table, 1)[0].file, good);
  folder->prune(table);
  std::ifstream back(target);
  std::string kept;
  std::getline(back, kept);
  EXPECT_EQ(kept, "kept outside");
}

TEST_F(KeptFolder, AFolderThatIsALinkIsRefused) {
  std::filesystem::create_directories(root_ + "/state/slivo");
  // The link leads to a real folder, so a check that followed it would find nothing wrong; the
  // link itself has to be noticed.
  std::filesystem::create_directories(root_ + "/other");
  ASSERT_EQ(::symlink((root_ + "/other").c_str(), path_.c_str()), 0);
  std::string error;
  EXPECT_FALSE(Folder::open(path_, true, error));
  EXPECT_NE(error.find("not a folder of ours"), std::string::npos) << error;
}

TEST_F(KeptFolder, PruningKeepsTheRuleAndNeverALiveRun) {
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  // Thirty-five runs of one file's games; one the rule would remove is live (its lock held).
  const std::string text = keptRecording(300, 9);
  std::vector<std::string> names;
  for (int i = 0; i < 35; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "20260101-1000%02d-7.slivo", i);
    names.push_back(name);
    write(name, text);
  }
  const int live = ::open((path_ + "/" + names[12]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  // A flock lock belongs to the opened file, not to the process, so this one also stands against a
  // second open made in the same process, as a live run elsewhere would.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const Table table = folder->read();
  ASSERT_EQ(table.runs.size(), 35u);
  // Ties: the ten earliest runs hold the best games; the last twenty are the last.
  const std::vector<bool> kept = runsKept(table);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), true), 30);
  // The rule gives up runs 10 to 14, but 12 is locked, so four files go and thirty-one stay.
  // runsKept sees only the table and knows nothing of the lock.
  EXPECT_EQ(folder->prune(table), 4);
  for (int i = 0; i < 35; ++i) {
    const bool there = std::filesystem::exists(path_ + "/" + names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(there, i < 10 || i >= 15 || i == 12) << names[static_cast<std::size_t>(i)];
  }
  ::close(live);
}

TEST_F(KeptFolder, AFailedWriteIsToldAndTheFileHoldsWholeLines) {
  std::string error;
  auto folder = Folder::open(path_, true, error);
  ASSERT_TRUE(folder) << error;
  auto run = folder->startRun(error);
  ASSERT_TRUE(run) << error;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tiny = before;
  // Only the soft limit is lowered, so the old value can be set again. A write beyond it raises
  // SIGXFSZ, which ends a process that neither ignores nor handles it; otherwise the write fails
  // with EFBIG, the "File too large" looked for below.
  tiny.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // Ten lines of 8 bytes and thirty of 9 make 350 bytes, well over the limit of 100.
  for (int i = 0; i < 40; ++i) {
    // Keeping never fails the recorder.
    EXPECT_TRUE(run->lines().writeLine("key " + std::to_string(i) + " H\n"));
  }
  // The limit holds for the whole process, so it is put back before the checks that could leave
  // the test early.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_TRUE(run->failure());
  EXPECT_NE(run->failure()->find("File too large"), std::string::npos) << *run->failure();
  std::ifstream in(path_ + "/" + run->name());
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_LE(held.size(), 100u);
  ASSERT_FALSE(held.empty());
  // A write stopped by the limit can be accepted in part, leaving a piece of a line; a final
  // newline shows that no such piece remained.
  EXPECT_EQ(held.back(), '\n');
}

}  // namespace
}  // namespace app::keep
