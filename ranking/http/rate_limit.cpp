#include "ranking/http/rate_limit.h"

#include <iterator>

namespace potamop::ranking {

bool RateLimit::Allow(const std::string& client, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto since = now - window_;
  // Now and then forget clients that have been quiet for a whole window, so
  // the table stays as small as the last minute's traffic.
  if (++calls_ % 1024 == 0) {
    for (auto it = recent_.begin(); it != recent_.end();) {
      it = (it->second.empty() || it->second.back() <= since) ? recent_.erase(it) : std::next(it);
    }
  }
  auto& times = recent_[client];
  while (!times.empty() && times.front() <= since) times.pop_front();
  if (times.size() >= per_window_) return false;
  times.push_back(now);
  return true;
}

}  // namespace potamop::ranking
