// Stand-ins for the ranking's board and prover in unit tests: a board kept
// in memory, and a prover that reads a "record" as plain text:
//   "game:NAME:SCORE"  proves SCORE, its digest NAME;
//   "wrong:NAME"       is read but its re-run disagrees at frame 61;
//   anything else      cannot be read.
// A record that contains "wait" is held in its re-run until Release().
// The board keeps the rules of the real one by brute force: each kind's
// board of shown entries, hidden entries and banned names, reports counted
// once per client and entry while open, the log of every action.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/submissions/prover.h"

namespace potamop::ranking::testing {

class FakeBoard : public Store {
 public:
  std::optional<Placed> Add(const Submission& s) override;
  std::vector<Entry> Top(Kind kind, std::int64_t limit) override;
  std::optional<std::int64_t> PlaceOf(std::int64_t id) override;
  std::optional<EntryDetail> Find(std::int64_t id) override;
  Standing StandingOf(std::int64_t id) override;
  std::optional<std::string> RecordBytes(std::int64_t id) override;
  const std::string& LinkKey() override { return link_key_; }
  BoardPage Board(const BoardQuery& query) override;
  PlayerPage PlayerEntries(const std::string& name, std::int64_t limit,
                           const std::optional<PageCursor>& after) override;
  PlayerStats PlayerSummary(const std::string& name) override;
  std::vector<std::string> NamesStartingWith(const std::string& prefix, std::int64_t limit) override;
  std::vector<PlacedEntry> Recent(Kind kind, Period period, std::int64_t now_us, std::int64_t limit) override;
  bool HasDigest(const std::string& digest) override;
  bool IsBanned(const std::string& name) override;
  bool HasSent(const std::string& sent) override;
  std::vector<SameStart> StartedFrom(std::uint32_t seed, std::int64_t most) override;
  bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                       std::int64_t most) override;
  Reported Report(std::int64_t id, const std::string& client, const std::string& reason,
                  std::int64_t now_us) override;
  Moderated Moderate(const Moderation& action) override;
  ModerationPage ModerationLog(std::int64_t limit, const std::optional<PageCursor>& after) override;
  std::vector<ReportedEntry> Reports(bool closed_too) override;

  bool down = false;           // every call throws StoreError
  bool out_of_memory = false;  // every call throws std::bad_alloc
  bool broken = false;         // every call throws std::logic_error

 private:
  struct Row {
    Entry entry;
    Submission as_sent;  // the submission as it came
    int hidden = 0;      // 0 shown, 1 hidden by the operator, 2 with its name's ban
  };
  struct Reporting {
    std::int64_t entry;
    std::string client, reason;
    std::int64_t at_us;
    bool open = true;
  };
  void Fail() const;  // throws as down, out_of_memory or broken say
  std::int64_t PlaceLocked(const Entry& e) const;
  Row* RowOf(std::int64_t id);
  std::mutex mutex_;
  std::vector<Row> rows_;                                     // by id - 1
  std::vector<std::pair<std::string, std::int64_t>> recent_;  // submissions counted
  std::set<std::string> banned_;
  std::vector<Reporting> reports_;
  std::vector<LoggedAction> log_;
  std::string link_key_ = "the fake board's key";
};

class FakeProver {
 public:
  Prover prover();
  // Lets every held re-run finish, now and later.
  void Release();
  int proofs() const;  // re-runs started
  int held() const;    // re-runs waiting for Release()

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  int proofs_ = 0;
  int held_ = 0;
};

}  // namespace potamop::ranking::testing
