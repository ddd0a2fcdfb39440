// SPDX-License-Identifier: GPL-2.0-or-later
// The games a player has played, kept as recordings in a private folder: the file of each live
// run, the table of the best and the last games, each proved by replaying its file, and the rule
// that prunes the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recording/recording_writer.h"

namespace app::keep {

// The folder holds the runs of the best games and the last runs, and no other.
inline constexpr std::size_t kBestGames = 10;
inline constexpr std::size_t kLastRuns = 20;
// What one file may cost the table: a planted file that is huge or that claims an endless game
// is refused once it passes either (some 64 hours of play at the PC timer's rate).
inline constexpr std::int64_t kMaxFrames = std::int64_t{1} << 22;
inline constexpr std::int64_t kMaxBytes = std::int64_t{64} << 20;
// The newest of the runs' files are read; a folder flooded with more only costs their names.
inline constexpr std::size_t kMaxRunsRead = 1000;

// $XDG_STATE_HOME/slivo/games, or ~/.local/state/slivo/games; empty when neither is set (a relative
// XDG_STATE_HOME counts as unset).
std::string defaultFolder();

// A run's file is named for its start, in local time, and the process that played it:
// YYYYMMDD-HHMMSS-PID.slivo. Nothing else in the folder is read or pruned.
bool isRunName(const std::string& name);

struct KeptGame {
  std::string file;     // the run's file name, in the folder
  std::size_t run = 0;  // the run's place in Table::runs, oldest first
  int number = 0;       // 1 for the run's first game
  std::int64_t passes = 0;
  std::int32_t score = 0;
  double seconds = 0;  // the game's length: its passes at the run's pace
  // Its first frame (Session::onGameStart): 0 for the run's first game, else the first frame
  // after the last game over's wait ended. `--play best:N` starts there.
  std::int64_t startFrame = 0;
};

struct KeptRun {
  std::string file;
  bool held = false;  // its recording replays whole and every check held
  std::vector<KeptGame> games;
};

struct Table {
  std::vector<KeptRun> runs;          // oldest first
  std::vector<std::string> refusals;  // a line for stderr for each file left out, and why
};

// The best games, best first: higher score, ties the earlier game first; at most `count`.
std::vector<KeptGame> bestGames(const Table& table, std::size_t count);
// The runs the folder keeps: those holding the kBestGames best games and the kLastRuns last ones.
std::vector<bool> runsKept(const Table& table);

// The lines of `slivo --scores`: a header, then a line a game (rank, score, passes, length, date
// and time, file and game); one line when there is none. `last` lists the best game of each of
// the last runs, the newest first.
std::string formatTable(const Table& table, bool last);
// "1st", "2nd", "11th", ...
std::string ordinal(std::size_t n);
// [H:]MM:SS of whole seconds.
std::string formatLength(double seconds);

// The file of the run being played: it takes every line of the recording as the recorder writes
// it, each in one write, and never fails the run: a write that fails is remembered, what it left of
// its line is cut off, and nothing more is written.
class RunFile {
 public:
  virtual ~RunFile() = default;
  virtual platform::LineSink& lines() = 0;
  // The sink that writes every line to `primary` (a --record file, whose failure is the run's)
  // and to this file.
  virtual std::unique_ptr<platform::LineSink> teeWith(platform::LineSink& primary) = 0;
  // Once a write has failed: one line for stderr.
  virtual std::optional<std::string> failure() const = 0;
  virtual const std::string& name() const = 0;  // in the folder
};

class Folder {
 public:
  // The folder at `path`, made (0700, with its parents) when `create`. Its last two parts
  // (slivo/games) are opened without following links; it must be the user's own, and is made
  // private. Nothing, with `error` set to a line, otherwise.
  static std::unique_ptr<Folder> open(const std::string& path, bool create, std::string& error);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }
  // Every run's file replayed and its games listed; a file that does not hold is left out with a
  // line. Bounded for each file by kMaxBytes and kMaxFrames.
  Table read() const;
  // Removes the runs that runsKept does not keep, but never one a live program still writes (its
  // file is locked). Returns how many were removed.
  int prune(const Table& table) const;
  // Creates the file of a new run, locked while it lives. Nothing, with `error` set, when it
  // cannot.
  std::unique_ptr<RunFile> startRun(std::string& error) const;

 private:
  Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Replays the run's file at `fd` (read from where it is) and lists its games into `run`; the
// reason when it does not hold. `name` names it in the reason.
std::optional<std::string> verifyRun(int fd, const std::string& name, KeptRun& run);

}  // namespace app::keep
