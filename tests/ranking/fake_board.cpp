/*
 * Answers ranking queries from vectors in memory and makes up verdicts from a record's text, so
 * tests need neither a database nor a real re-run. Add() appends to entries_ and sent_ together
 * and nothing is erased, so an entry's id minus one is its index in both. The lookups and pages
 * scan or sort copies of these vectors under one mutex, after Fail() has had its chance to throw.
 * The prover has a mutex of its own, with a condition variable on which a re-run can be parked
 * until Release().
 */
#include "tests/ranking/fake_board.h"

#include <algorithm>
#include <new>
#include <set>
#include <stdexcept>

namespace potamop::ranking::testing {

// With several flags set, down wins over out_of_memory, and that over broken. Callers run this
// before they touch any data, so a call that throws leaves the board as it was.
void FakeBoard::Fail() const {
  if (down) throw StoreError("the board is down");
  if (out_of_memory) throw std::bad_alloc();
  if (broken) throw std::logic_error("the board is broken");
}

namespace {

// Higher score first, then the earlier submission, then the lower id. Ids are unique, so two
// different entries never tie and places are distinct.
bool Before(const Entry& a, const Entry& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.submitted_us != b.submitted_us) return a.submitted_us < b.submitted_us;
  return a.id < b.id;
}

}  // namespace

std::optional<Placed> FakeBoard::Add(const Submission& s) {
  std::lock_guard lock(mutex_);
  Fail();
  // Entries without a digest skip the duplicate check, so any number of them can be entered.
  if (!s.digest.empty()) {
    for (const auto& [e, digest] : entries_) {
      if (digest == s.digest) return std::nullopt;
    }
  }
  // Ids count from 1 in order of entry: the third entry gets id 3 and sits at index 2.
  Entry e{static_cast<std::int64_t>(entries_.size()) + 1, s.name, s.score, s.verified, s.submitted_us};
  entries_.emplace_back(e, s.digest);
  sent_.push_back(s);
  std::int64_t place = 1;
  // The new entry is already in the list but is not before itself. With 50 and 30 on the board, a
  // 40 has one entry ahead and gets place 2.
  for (const auto& [other, digest] : entries_) place += Before(other, e) ? 1 : 0;
  return Placed{e.id, place};
}

std::vector<Entry> FakeBoard::Top(std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  std::vector<Entry> all;
  for (const auto& [e, digest] : entries_) all.push_back(e);
  std::sort(all.begin(), all.end(), Before);
  if (static_cast<std::int64_t>(all.size()) > limit) all.resize(static_cast<std::size_t>(limit));
  return all;
}

std::optional<std::int64_t> FakeBoard::PlaceOf(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  if (id < 1 || id > static_cast<std::int64_t>(entries_.size())) return std::nullopt;
  const Entry& e = entries_[static_cast<std::size_t>(id - 1)].first;
  std::int64_t place = 1;
  for (const auto& [other, digest] : entries_) place += Before(other, e) ? 1 : 0;
  return place;
}

std::optional<EntryDetail> FakeBoard::Find(std::int64_t id) {
  // PlaceOf() takes the mutex itself and std::mutex is not recursive, so it must return before the
  // lock below is taken. It also checks the id's range, which makes the indexing below valid.
  const auto place = PlaceOf(id);
  if (!place) return std::nullopt;
  std::lock_guard lock(mutex_);
  const Submission& s = sent_[static_cast<std::size_t>(id - 1)];
  return EntryDetail{entries_[static_cast<std::size_t>(id - 1)].first,
                     *place,
                     s.digest,
                     s.frames,
                     s.rules,
                     !s.record.empty()};
}

std::optional<std::string> FakeBoard::RecordBytes(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  if (id < 1 || id > static_cast<std::int64_t>(sent_.size())) return std::nullopt;
  const Submission& s = sent_[static_cast<std::size_t>(id - 1)];
  if (s.record.empty()) return std::nullopt;
  return s.record;
}

// The caller must hold mutex_; locking here would deadlock the page methods.
std::int64_t FakeBoard::PlaceLocked(const Entry& e) const {
  std::int64_t place = 1;
  for (const auto& [other, digest] : entries_) place += Before(other, e) ? 1 : 0;
  return place;
}

BoardPage FakeBoard::Board(const BoardQuery& query) {
  std::lock_guard lock(mutex_);
  Fail();
  const std::int64_t since = PeriodStart(query.period, query.now_us);
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMostOnAPage);
  std::vector<Entry> period;
  for (const auto& [e, digest] : entries_) {
    if (e.submitted_us >= since) period.push_back(e);
  }
  std::sort(period.begin(), period.end(), Before);
  BoardPage page;
  // Counted before the cursor is applied, so the total is the same on every page of an unchanged
  // board.
  page.total = static_cast<std::int64_t>(period.size());
  const std::int64_t offset = query.after ? query.after->offset : 0;
  for (const Entry& e : period) {
    if (query.after) {
      // Only the fields that Before() compares matter here; the name and the verified flag are
      // fillers.
      const Entry mark{query.after->id, {}, query.after->score, false, query.after->submitted_us};
      // Skips the cursor's own entry too, since it is not before itself, so the page starts right
      // after it.
      if (!Before(mark, e)) continue;
    }
    // Checked only when one more entry is waiting, so a period that exactly fills the page gets no
    // next cursor. With limit 2 and five entries, the first page hands on offset 2 and the second
    // numbers its entries 3 and 4.
    if (static_cast<std::int64_t>(page.entries.size()) == limit) {
      const Entry& last = page.entries.back().entry;
      page.next = PageCursor{last.score, last.submitted_us, last.id, offset + limit};
      break;
    }
    // For the whole board the place is counted afresh among all entries; for a shorter period it
    // is the position within that period, carried across pages by the offset.
    const std::int64_t place = query.period == Period::kAll
                                   ? PlaceLocked(e)
                                   : offset + static_cast<std::int64_t>(page.entries.size()) + 1;
    page.entries.push_back(PlacedEntry{e, place});
  }
  return page;
}

PlayerPage FakeBoard::PlayerEntries(const std::string& name, std::int64_t limit,
                                    const std::optional<PageCursor>& after) {
  std::lock_guard lock(mutex_);
  Fail();
  limit = std::clamp<std::int64_t>(limit, 1, kMostOnAPage);
  std::vector<Entry> mine;
  for (const auto& [e, digest] : entries_) {
    if (e.name == name) mine.push_back(e);
  }
  const auto newer = [](const Entry& a, const Entry& b) {
    return a.submitted_us != b.submitted_us ? a.submitted_us > b.submitted_us : a.id > b.id;
  };
  std::sort(mine.begin(), mine.end(), newer);
  PlayerPage page;
  for (const Entry& e : mine) {
    if (after && !newer(Entry{after->id, {}, 0, false, after->submitted_us}, e)) continue;
    if (static_cast<std::int64_t>(page.entries.size()) == limit) {
      const Entry& last = page.entries.back().entry;
      // This list is ordered by time and id alone, so the cursor's score and offset stay zero.
      page.next = PageCursor{0, last.submitted_us, last.id, 0};
      break;
    }
    page.entries.push_back(PlacedEntry{e, PlaceLocked(e)});
  }
  return page;
}

PlayerStats FakeBoard::PlayerSummary(const std::string& name) {
  std::lock_guard lock(mutex_);
  Fail();
  PlayerStats stats;
  for (const auto& [e, digest] : entries_) {
    if (e.name != name) continue;
    ++stats.entries;
    stats.proven += e.verified ? 1 : 0;
    stats.best = std::max(stats.best.value_or(0), e.score);
  }
  return stats;
}

std::vector<std::string> FakeBoard::NamesStartingWith(const std::string& prefix, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  // The set drops repeated names and leaves the rest in byte order, so the cut below keeps the
  // first ones.
  std::set<std::string> names;
  for (const auto& [e, digest] : entries_) {
    if (e.name.starts_with(prefix)) names.insert(e.name);
  }
  std::vector<std::string> out(names.begin(), names.end());
  // The min keeps resize() from growing the list with empty names.
  out.resize(
      std::min(out.size(), static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMostOnAPage))));
  return out;
}

std::vector<PlacedEntry> FakeBoard::Recent(Period period, std::int64_t now_us, bool proven_only,
                                           std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  const std::int64_t since = PeriodStart(period, now_us);
  std::vector<PlacedEntry> out;
  // The period only selects entries; their places are still those on the whole board.
  for (const auto& [e, digest] : entries_) {
    if (e.submitted_us >= since && (e.verified || !proven_only))
      out.push_back(PlacedEntry{e, PlaceLocked(e)});
  }
  std::sort(out.begin(), out.end(), [](const PlacedEntry& a, const PlacedEntry& b) {
    return a.entry.submitted_us != b.entry.submitted_us ? a.entry.submitted_us > b.entry.submitted_us
                                                        : a.entry.id > b.entry.id;
  });
  out.resize(
      std::min(out.size(), static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMostOnAPage))));
  return out;
}

bool FakeBoard::HasSent(const std::string& sent) {
  std::lock_guard lock(mutex_);
  Fail();
  for (const Submission& s : sent_) {
    // Submissions with an empty sent field never match, not even an empty argument.
    if (!s.sent.empty() && s.sent == sent) return true;
  }
  return false;
}

std::vector<SameStart> FakeBoard::StartedFrom(std::uint32_t seed, std::int64_t most) {
  std::lock_guard lock(mutex_);
  Fail();
  std::vector<SameStart> found;
  for (std::size_t i = 0; i < sent_.size() && static_cast<std::int64_t>(found.size()) < most; ++i) {
    if (sent_[i].start_seed == seed)
      found.push_back(SameStart{static_cast<std::int64_t>(i) + 1, sent_[i].record});
  }
  return found;
}

bool FakeBoard::HasDigest(const std::string& digest) {
  std::lock_guard lock(mutex_);
  Fail();
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second == digest; });
}

bool FakeBoard::CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                                std::int64_t most) {
  std::lock_guard lock(mutex_);
  Fail();
  const auto made = std::count_if(recent_.begin(), recent_.end(), [&](const auto& r) {
    // A submission exactly window_us old no longer counts. With most 2, a window of 60 and
    // submissions at 0 and 10, one at 59 is refused and one at 60 is let in.
    return r.first == client && r.second > now_us - window_us;
  });
  // A refused try is not recorded, so repeated tries do not prolong the wait.
  if (made >= most) return false;
  recent_.emplace_back(client, now_us);
  return true;
}

Prover FakeProver::prover() {
  Prover p;
  p.look = [](std::string_view record) -> base::Status {
    if (record.starts_with("game:") || record.starts_with("wrong:")) return {};
    return base::Fail("not a game record");
  };
  // Captures this, so the FakeProver must outlive the Prover it hands out.
  p.prove = [this](std::string_view record) {
    {
      std::unique_lock lock(mutex_);
      ++proofs_;
      if (record.find("wait") != std::string_view::npos) {
        ++held_;
        // Waiting gives up the mutex, so other re-runs, proofs() and held() go on meanwhile. Once
        // released_ is set, later records pass straight through.
        released_cv_.wait(lock, [this] { return released_; });
        --held_;
      }
    }
    records::Verdict proof;
    if (record.starts_with("wrong:")) {
      proof.kind = records::Verdict::Kind::kMismatch;
      proof.frame = 61;
      proof.reason = "the state differs";
      return proof;
    }
    if (!record.starts_with("game:")) {
      proof.reason = "not a game record";
      return proof;
    }
    // In "game:abc:120" the colons are at 4 and 8, which gives digest "abc" and score 120.
    // std::stoi stops at the first character that is no digit, so "game:abc:120:wait" proves 120
    // as well.
    const auto first = record.find(':'), second = record.find(':', first + 1);
    proof.kind = records::Verdict::Kind::kVerified;
    proof.digest = std::string(record.substr(first + 1, second - first - 1));
    proof.score = std::stoi(std::string(record.substr(second + 1)));
    proof.frames = 3600;
    proof.rules = "fake-rules";
    return proof;
  };
  return p;
}

void FakeProver::Release() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a re-run that has just tested the flag and is about to sleep cannot
    // miss the wake-up.
    released_ = true;
  }
  released_cv_.notify_all();
}

int FakeProver::proofs() const {
  std::lock_guard lock(mutex_);
  return proofs_;
}

int FakeProver::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace potamop::ranking::testing
