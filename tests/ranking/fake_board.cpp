#include "tests/ranking/fake_board.h"

#include <algorithm>

namespace potamop::ranking::testing {

namespace {

bool Before(const Entry& a, const Entry& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.submitted_us != b.submitted_us) return a.submitted_us < b.submitted_us;
  return a.id < b.id;
}

}  // namespace

std::optional<Placed> FakeBoard::Add(const Submission& s) {
  std::lock_guard lock(mutex_);
  if (down) throw StoreError("the board is down");
  if (!s.digest.empty()) {
    for (const auto& [e, digest] : entries_) {
      if (digest == s.digest) return std::nullopt;
    }
  }
  Entry e{static_cast<std::int64_t>(entries_.size()) + 1, s.name, s.score, s.verified, s.submitted_us};
  entries_.emplace_back(e, s.digest);
  sent_.push_back(s);
  std::int64_t place = 1;
  for (const auto& [other, digest] : entries_) place += Before(other, e) ? 1 : 0;
  return Placed{e.id, place};
}

std::vector<Entry> FakeBoard::Top(std::int64_t limit) {
  std::lock_guard lock(mutex_);
  if (down) throw StoreError("the board is down");
  std::vector<Entry> all;
  for (const auto& [e, digest] : entries_) all.push_back(e);
  std::sort(all.begin(), all.end(), Before);
  if (static_cast<std::int64_t>(all.size()) > limit) all.resize(static_cast<std::size_t>(limit));
  return all;
}

std::optional<std::int64_t> FakeBoard::PlaceOf(std::int64_t id) {
  std::lock_guard lock(mutex_);
  if (down) throw StoreError("the board is down");
  if (id < 1 || id > static_cast<std::int64_t>(entries_.size())) return std::nullopt;
  const Entry& e = entries_[static_cast<std::size_t>(id - 1)].first;
  std::int64_t place = 1;
  for (const auto& [other, digest] : entries_) place += Before(other, e) ? 1 : 0;
  return place;
}

std::optional<EntryDetail> FakeBoard::Find(std::int64_t id) {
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
  if (down) throw StoreError("the board is down");
  if (id < 1 || id > static_cast<std::int64_t>(sent_.size())) return std::nullopt;
  const Submission& s = sent_[static_cast<std::size_t>(id - 1)];
  if (s.record.empty()) return std::nullopt;
  return s.record;
}

bool FakeBoard::HasDigest(const std::string& digest) {
  std::lock_guard lock(mutex_);
  if (down) throw StoreError("the board is down");
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second == digest; });
}

bool FakeBoard::CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                                std::int64_t most) {
  std::lock_guard lock(mutex_);
  if (down) throw StoreError("the board is down");
  const auto made = std::count_if(recent_.begin(), recent_.end(), [&](const auto& r) {
    return r.first == client && r.second > now_us - window_us;
  });
  if (made >= most) return false;
  recent_.emplace_back(client, now_us);
  return true;
}

Prover FakeProver::prover() {
  Prover p;
  p.identify = [](std::string_view record) {
    RecordIdentity id;
    if (record.starts_with("game:") || record.starts_with("wrong:")) {
      id.readable = true;
      const auto colon = record.find(':');
      id.digest = std::string(record.substr(colon + 1, record.find(':', colon + 1) - colon - 1));
    } else {
      id.reason = "not a game record";
    }
    return id;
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
    Proof proof;
    if (record.starts_with("wrong:")) {
      proof.kind = Proof::Kind::kDisagrees;
      proof.frame = 61;
      proof.reason = "the state differs";
      return proof;
    }
    if (!record.starts_with("game:")) {
      proof.reason = "not a game record";
      return proof;
    }
    const auto first = record.find(':'), second = record.find(':', first + 1);
    proof.kind = Proof::Kind::kProven;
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
