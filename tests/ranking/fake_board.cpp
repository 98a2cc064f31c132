#include "tests/ranking/fake_board.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

namespace potamop::ranking::testing {

void FakeBoard::Fail() const {
  if (down) throw StoreError("the board is down");
  if (out_of_memory) throw std::bad_alloc();
  if (broken) throw std::logic_error("the board is broken");
}

namespace {

bool Before(const Entry& a, const Entry& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.submitted_us != b.submitted_us) return a.submitted_us < b.submitted_us;
  return a.id < b.id;
}

bool Newer(const Entry& a, const Entry& b) {
  return a.submitted_us != b.submitted_us ? a.submitted_us > b.submitted_us : a.id > b.id;
}

std::size_t Most(std::int64_t limit) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMostOnAPage));
}

}  // namespace

FakeBoard::Row* FakeBoard::RowOf(std::int64_t id) {
  if (id < 1 || id > static_cast<std::int64_t>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(id - 1)];
}

std::optional<Placed> FakeBoard::Add(const Submission& s) {
  std::lock_guard lock(mutex_);
  Fail();
  if (banned_.contains(s.name)) return std::nullopt;
  if (!s.digest.empty()) {
    for (const Row& r : rows_) {
      if (r.as_sent.digest == s.digest) return std::nullopt;
    }
  }
  // Never dated before the latest entry of its score.
  std::int64_t at = s.submitted_us;
  for (const Row& r : rows_) {
    if (r.entry.score == s.score) at = std::max(at, r.entry.submitted_us);
  }
  const Entry e{static_cast<std::int64_t>(rows_.size()) + 1, s.name, s.score, s.verified, at};
  rows_.push_back(Row{e, s, 0});
  return Placed{e.id, PlaceLocked(e)};
}

std::int64_t FakeBoard::PlaceLocked(const Entry& e) const {
  std::int64_t place = 1;
  for (const Row& r : rows_) {
    place += r.hidden == 0 && r.entry.verified == e.verified && Before(r.entry, e) ? 1 : 0;
  }
  return place;
}

std::vector<Entry> FakeBoard::Top(Kind kind, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  std::vector<Entry> all;
  for (const Row& r : rows_) {
    if (r.hidden == 0 && KindOf(r.entry.verified) == kind) all.push_back(r.entry);
  }
  std::sort(all.begin(), all.end(), Before);
  if (static_cast<std::int64_t>(all.size()) > limit) all.resize(static_cast<std::size_t>(limit));
  return all;
}

std::optional<std::int64_t> FakeBoard::PlaceOf(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  const Row* r = RowOf(id);
  if (r == nullptr || r->hidden != 0) return std::nullopt;
  return PlaceLocked(r->entry);
}

std::optional<EntryDetail> FakeBoard::Find(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  const Row* r = RowOf(id);
  if (r == nullptr) return std::nullopt;
  return EntryDetail{r->entry,         PlaceLocked(r->entry),      r->as_sent.digest, r->as_sent.frames,
                     r->as_sent.rules, !r->as_sent.record.empty(), r->hidden != 0};
}

Standing FakeBoard::StandingOf(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  const Row* r = RowOf(id);
  return r == nullptr ? Standing::kNone : r->hidden == 0 ? Standing::kShown : Standing::kHidden;
}

std::optional<std::string> FakeBoard::RecordBytes(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Fail();
  const Row* r = RowOf(id);
  if (r == nullptr || r->as_sent.record.empty()) return std::nullopt;
  return r->as_sent.record;
}

BoardPage FakeBoard::Board(const BoardQuery& query) {
  std::lock_guard lock(mutex_);
  Fail();
  const std::int64_t since = PeriodStart(query.period, query.now_us);
  const std::int64_t until = query.period == Period::kAll ? INT64_MAX
                             : query.period == Period::kDay
                                 ? PeriodStart(Period::kDay, since + std::int64_t{36} * 3600 * 1000000)
                                 : PeriodStart(Period::kWeek, since + std::int64_t{8} * 86400 * 1000000);
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMostOnAPage);
  std::vector<Entry> period;
  for (const Row& r : rows_) {
    const Entry& e = r.entry;
    if (r.hidden == 0 && KindOf(e.verified) == query.kind && e.submitted_us >= since &&
        e.submitted_us < until)
      period.push_back(e);
  }
  std::sort(period.begin(), period.end(), Before);
  BoardPage page;
  page.total = static_cast<std::int64_t>(period.size());
  std::int64_t offset = 0;
  for (const Entry& e : period) {
    if (query.after) {
      const Entry mark{query.after->id, {}, query.after->score, false, query.after->submitted_us};
      if (!Before(mark, e)) {
        ++offset;
        continue;
      }
    }
    if (static_cast<std::int64_t>(page.entries.size()) == limit) {
      const Entry& last = page.entries.back().entry;
      page.next = PageCursor{last.score, last.submitted_us, last.id, offset + limit};
      break;
    }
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
  std::vector<Entry> mine;
  for (const Row& r : rows_) {
    if (r.hidden == 0 && r.entry.name == name) mine.push_back(r.entry);
  }
  std::sort(mine.begin(), mine.end(), Newer);
  PlayerPage page;
  for (const Entry& e : mine) {
    if (after && !Newer(Entry{after->id, {}, 0, false, after->submitted_us}, e)) continue;
    if (page.entries.size() == Most(limit)) {
      const Entry& last = page.entries.back().entry;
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
  const auto better = [](std::optional<std::int32_t>& best, std::int32_t score) {
    best = std::max(best.value_or(score), score);
  };
  for (const Row& r : rows_) {
    const Entry& e = r.entry;
    if (r.hidden != 0 || e.name != name) continue;
    ++stats.entries;
    stats.proven += e.verified ? 1 : 0;
    better(stats.best, e.score);
    better(e.verified ? stats.best_proven : stats.best_typed, e.score);
  }
  return stats;
}

std::vector<std::string> FakeBoard::NamesStartingWith(const std::string& prefix, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  std::set<std::string> names;
  for (const Row& r : rows_) {
    if (r.hidden == 0 && r.entry.name.starts_with(prefix)) names.insert(r.entry.name);
  }
  std::vector<std::string> out(names.begin(), names.end());
  out.resize(std::min(out.size(), Most(limit)));
  return out;
}

std::vector<PlacedEntry> FakeBoard::Recent(Kind kind, Period period, std::int64_t now_us,
                                           std::int64_t limit) {
  std::lock_guard lock(mutex_);
  Fail();
  const std::int64_t since = PeriodStart(period, now_us);
  std::vector<PlacedEntry> out;
  for (const Row& r : rows_) {
    if (r.hidden == 0 && KindOf(r.entry.verified) == kind && r.entry.submitted_us >= since)
      out.push_back(PlacedEntry{r.entry, PlaceLocked(r.entry)});
  }
  std::sort(out.begin(), out.end(),
            [](const PlacedEntry& a, const PlacedEntry& b) { return Newer(a.entry, b.entry); });
  out.resize(std::min(out.size(), Most(limit)));
  return out;
}

bool FakeBoard::HasSent(const std::string& sent) {
  std::lock_guard lock(mutex_);
  Fail();
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](const Row& r) { return !r.as_sent.sent.empty() && r.as_sent.sent == sent; });
}

std::vector<SameStart> FakeBoard::StartedFrom(std::uint32_t seed, std::int64_t most) {
  std::lock_guard lock(mutex_);
  Fail();
  std::vector<SameStart> found;
  for (const Row& r : rows_) {
    if (static_cast<std::int64_t>(found.size()) >= most) break;
    if (r.as_sent.start_seed == seed) found.push_back(SameStart{r.entry.id, r.as_sent.record});
  }
  return found;
}

bool FakeBoard::HasDigest(const std::string& digest) {
  std::lock_guard lock(mutex_);
  Fail();
  return std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.as_sent.digest == digest; });
}

bool FakeBoard::IsBanned(const std::string& name) {
  std::lock_guard lock(mutex_);
  Fail();
  return banned_.contains(name);
}

bool FakeBoard::CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                                std::int64_t most) {
  std::lock_guard lock(mutex_);
  Fail();
  const auto made = std::count_if(recent_.begin(), recent_.end(), [&](const auto& r) {
    return r.first == client && r.second > now_us - window_us;
  });
  if (made >= most) return false;
  recent_.emplace_back(client, now_us);
  return true;
}

Reported FakeBoard::Report(std::int64_t id, const std::string& client, const std::string& reason,
                           std::int64_t now_us) {
  std::lock_guard lock(mutex_);
  Fail();
  const Row* r = RowOf(id);
  if (r == nullptr) return Reported::kNoSuchEntry;
  if (r->hidden != 0) return Reported::kHidden;
  for (const Reporting& other : reports_) {
    if (other.open && other.entry == id && other.client == client) return Reported::kAgain;
  }
  reports_.push_back(Reporting{id, client, reason, now_us, true});
  return Reported::kCounted;
}

Moderated FakeBoard::Moderate(const Moderation& m) {
  std::lock_guard lock(mutex_);
  Fail();
  using R = Moderated::Result;
  Moderated out;
  const bool on_entry = m.action == Action::kHide || m.action == Action::kUnhide;
  const auto open_reports = [&](const std::function<bool(std::int64_t)>& of) {
    return std::count_if(reports_.begin(), reports_.end(),
                         [&](const Reporting& r) { return r.open && of(r.entry); });
  };
  const auto of_entry = [&](std::int64_t id) { return id == m.entry; };
  const auto of_name = [&](std::int64_t id) { return RowOf(id)->entry.name == m.name; };
  if (on_entry) {
    Row* row = RowOf(m.entry);
    if (row == nullptr) return Moderated{R::kNotThere};
    if (m.action == Action::kHide) {
      if (row->hidden == 1) return Moderated{R::kUnchanged};
      out.entries = row->hidden == 0 ? 1 : 0;
      row->hidden = 1;
    } else if (row->hidden == 2) {
      out.result = R::kUnchanged;
      out.banned_hidden = true;
      return out;
    } else if (row->hidden == 1) {
      out.name_banned = banned_.contains(row->entry.name);
      row->hidden = out.name_banned ? 2 : 0;
      out.entries = out.name_banned ? 0 : 1;
    } else if (open_reports(of_entry) == 0) {
      return Moderated{R::kUnchanged};
    }
  } else if (m.action == Action::kBan) {
    if (!banned_.insert(m.name).second) return Moderated{R::kUnchanged};
    for (Row& r : rows_) {
      if (r.entry.name == m.name && r.hidden == 0) r.hidden = 2, ++out.entries;
    }
  } else {
    if (banned_.erase(m.name) == 0) return Moderated{R::kNotThere};
    for (Row& r : rows_) {
      if (r.entry.name == m.name && r.hidden == 2) r.hidden = 0, ++out.entries;
    }
  }
  const std::int64_t id = static_cast<std::int64_t>(log_.size()) + 1;
  log_.push_back(LoggedAction{id, m.at_us, m.operator_name, m.action, on_entry ? m.entry : 0,
                              on_entry ? std::string() : m.name, m.reason});
  if (m.action != Action::kUnban) {
    for (Reporting& r : reports_) {
      if (r.open && (on_entry ? of_entry(r.entry) : of_name(r.entry))) r.open = false, ++out.reports_closed;
    }
  }
  return out;
}

ModerationPage FakeBoard::ModerationLog(std::int64_t limit, const std::optional<PageCursor>& after) {
  std::lock_guard lock(mutex_);
  Fail();
  ModerationPage page;
  for (auto a = log_.rbegin(); a != log_.rend(); ++a) {
    if (after && a->id >= after->id) continue;
    if (page.actions.size() == Most(limit)) {
      page.next = PageCursor{0, page.actions.back().at_us, page.actions.back().id, 0};
      break;
    }
    page.actions.push_back(*a);
  }
  return page;
}

std::vector<ReportedEntry> FakeBoard::Reports(bool closed_too) {
  std::lock_guard lock(mutex_);
  Fail();
  std::vector<ReportedEntry> out;
  for (auto r = reports_.rbegin(); r != reports_.rend(); ++r) {
    if (!r->open && !closed_too) continue;
    auto it =
        std::find_if(out.begin(), out.end(), [&](const ReportedEntry& e) { return e.entry.id == r->entry; });
    if (it == out.end()) {
      const Row* row = RowOf(r->entry);
      out.push_back(ReportedEntry{row->entry, row->hidden != 0, 0, 0, {}});
      it = out.end() - 1;
    }
    (r->open ? it->open : it->closed) += 1;
    if (it->reports.size() < kReportsListed)
      it->reports.push_back(VisitorReport{r->at_us, r->reason, r->open});
  }
  std::stable_sort(out.begin(), out.end(), [](const ReportedEntry& a, const ReportedEntry& b) {
    return a.open != b.open ? a.open > b.open : a.closed > b.closed;
  });
  return out;
}

Prover FakeProver::prover() {
  Prover p;
  p.look = [](std::string_view record) -> base::Status {
    if (record.starts_with("game:") || record.starts_with("wrong:")) return {};
    return base::Fail("not a game record");
  };
  p.prove = [this](std::string_view record) {
    {
      std::unique_lock lock(mutex_);
      ++proofs_;
      if (record.find("wait") != std::string_view::npos) {
        ++held_;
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
