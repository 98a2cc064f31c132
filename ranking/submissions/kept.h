// Answers made once from an entry and kept for the next asker: the most
// recently asked for last to go, within a bound in bytes and in number.
// Safe from any thread; what it hands out is shared, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace potamop::ranking {

class KeptBytes {
 public:
  KeptBytes(std::size_t most_bytes, std::size_t most_entries)
      : most_bytes_(most_bytes), most_entries_(most_entries) {}

  // Entry `id`'s bytes when kept, else nullptr.
  std::shared_ptr<const std::string> Kept(std::int64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = by_id_.find(id);
    if (found == by_id_.end()) return nullptr;
    kept_.splice(kept_.begin(), kept_, found->second);  // asked for again: last to go
    return found->second->second;
  }

  // Keeps `bytes` for `id`, letting the least recently asked for go; bytes
  // beyond the whole bound are not kept.
  void Keep(std::int64_t id, const std::shared_ptr<const std::string>& bytes) {
    std::lock_guard lock(mutex_);
    if (by_id_.contains(id) || bytes->size() > most_bytes_) return;
    kept_.emplace_front(id, bytes);
    by_id_[id] = kept_.begin();
    kept_bytes_ += bytes->size();
    while (kept_bytes_ > most_bytes_ || kept_.size() > most_entries_) {
      kept_bytes_ -= kept_.back().second->size();
      by_id_.erase(kept_.back().first);
      kept_.pop_back();
    }
  }

 private:
  const std::size_t most_bytes_;
  const std::size_t most_entries_;
  std::mutex mutex_;
  std::list<std::pair<std::int64_t, std::shared_ptr<const std::string>>> kept_;  // most recent first
  std::unordered_map<std::int64_t, decltype(kept_)::iterator> by_id_;
  std::size_t kept_bytes_ = 0;
};

}  // namespace potamop::ranking
