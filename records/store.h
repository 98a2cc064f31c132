// The folder of records: file names, writing a record whole or not at all,
// and the bound on disk use. RecordStore does all of it on a thread of its
// own, so a game over never waits for the disk or the packing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "records/format.h"
#include "scores/high_scores.h"

namespace potamop::records {

// Records kept beyond those of the games in the table.
inline constexpr std::size_t kRecentRecords = 50;

// "YYYYMMDD-HHMMSS-SCORE.pmr", with "-N" before ".pmr" for N >= 2.
std::string RecordFileName(const DateTime& t, std::int32_t score, int n = 1);

struct RecordFileInfo {
  DateTime time;
  std::int32_t score = 0;
  int n = 1;
};
// The parts of a record's file name; nothing for any other name.
std::optional<RecordFileInfo> ParseRecordFileName(std::string_view name);

// Of the record files named, those to remove: all but the records of the
// games standing in the table (same score, stamp of the same minute) and the
// `recent` latest (by time in the name, then N).
std::vector<std::string> RecordsToRemove(const std::vector<std::string>& names, const HighScoreTable& table,
                                         std::size_t recent = kRecentRecords);

// Packs a record and writes it into `folder` (made when missing) through a
// temporary file and a rename that never replaces a file; gives the name
// written, or a one-line reason on failure, leaving no file behind.
base::Result<std::string> WriteRecordFile(const std::string& folder, const Record& record);

// Reads a whole record file: only a regular file no larger than any record
// may be; a one-line reason otherwise.
base::Result<std::string> ReadRecordFile(const std::string& path);

// Removes the records RecordsToRemove picks in `folder`.
void PruneRecords(const std::string& folder, const HighScoreTable& table);

class RecordStore {
 public:
  explicit RecordStore(std::string folder) : folder_(std::move(folder)) {}
  ~RecordStore();  // writes what was handed over, then ends the thread
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Hands over a finished game and the table after it; returns at once. A
  // record that cannot be written costs one line on standard error.
  void Submit(Record record, const HighScoreTable& table);
  // Waits until everything handed over is written (for tests and shut-down).
  void Flush();

 private:
  struct Job {
    Record record;
    HighScoreTable table;
  };
  void Run();

  std::string folder_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace potamop::records
