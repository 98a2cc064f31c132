// The desktop's records: each finished game written into the folder
// "replays" beside the score file, packed, on a thread of its own
// (records/store.h), so a game over never waits for the disk.
#pragma once

#include <string>

#include "app/game_window.h"
#include "records/store.h"

namespace potamop {

class RecordFolder : public RecordKeeper {
 public:
  // The folder "replays" beside `score_file`, made when missing. Outlives
  // the form: its end writes what it was handed, then ends the thread.
  explicit RecordFolder(const std::string& score_file);

  void Keep(records::Record record, const HighScoreTable& table) override {
    store_.Submit(std::move(record), table);
  }
  void Flush() override { store_.Flush(); }

 private:
  records::RecordStore store_;
};

}  // namespace potamop
