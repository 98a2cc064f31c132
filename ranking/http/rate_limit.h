// The per-client limit on submissions: at most 30 in any minute.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace potamop::ranking {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimit(std::size_t per_window, Clock::duration window) : per_window_(per_window), window_(window) {}

  // Counts one submission of `client` at `now`; false (and not counted) when
  // the client already made `per_window` in the window before it.
  bool Allow(const std::string& client, Clock::time_point now);

 private:
  std::size_t per_window_;
  Clock::duration window_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
  std::uint64_t calls_ = 0;
};

}  // namespace potamop::ranking
