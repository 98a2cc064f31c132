// Stand-ins for the ranking's board and prover in unit tests: a board kept
// in memory, and a prover that reads a "record" as plain text:
//   "game:NAME:SCORE"  proves SCORE, its digest NAME;
//   "wrong:NAME"       is read but its re-run disagrees at frame 61;
//   anything else      cannot be read.
// A record that contains "wait" is held in its re-run until Release().
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/submissions/prover.h"

namespace potamop::ranking::testing {

class FakeBoard : public Store {
 public:
  std::optional<Placed> Add(const Submission& s) override;
  std::vector<Entry> Top(std::int64_t limit) override;
  std::optional<std::int64_t> PlaceOf(std::int64_t id) override;
  std::optional<EntryDetail> Find(std::int64_t id) override;
  std::optional<std::string> RecordBytes(std::int64_t id) override;
  const std::string& LinkKey() override { return link_key_; }
  BoardPage Board(const BoardQuery& query) override;
  PlayerPage PlayerEntries(const std::string& name, std::int64_t limit,
                           const std::optional<PageCursor>& after) override;
  PlayerStats PlayerSummary(const std::string& name) override;
  std::vector<std::string> NamesStartingWith(const std::string& prefix, std::int64_t limit) override;
  std::vector<PlacedEntry> Recent(Period period, std::int64_t now_us, bool proven_only,
                                  std::int64_t limit) override;
  bool HasDigest(const std::string& digest) override;
  bool HasSent(const std::string& sent) override;
  std::vector<SameStart> StartedFrom(std::uint32_t seed, std::int64_t most) override;
  bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                       std::int64_t most) override;

  bool down = false;           // every call throws StoreError
  bool out_of_memory = false;  // every call throws std::bad_alloc
  bool broken = false;         // every call throws std::logic_error

 private:
  void Fail() const;  // throws as down, out_of_memory or broken say
  std::int64_t PlaceLocked(const Entry& e) const;
  std::mutex mutex_;
  std::vector<std::pair<Entry, std::string>> entries_;        // with their digests
  std::vector<Submission> sent_;                              // as entered, by id - 1
  std::vector<std::pair<std::string, std::int64_t>> recent_;  // submissions counted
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
