// The per-client limit on page views: at most so many in any window (the
// server allows 600 a minute). Submissions have a limit of their own, kept
// on the board's database (Store::CountSubmission).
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

  // Counts one view of `client` at `now`; false (and not counted) when the
  // client already made `per_window` in the window before it.
  bool Allow(const std::string& client, Clock::time_point now);

 private:
  std::size_t per_window_;
  Clock::duration window_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
  std::uint64_t calls_ = 0;
};

}  // namespace potamop::ranking
