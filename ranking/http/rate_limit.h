// The per-client limit on page views: at most `per_window` in any window
// (600 a minute), counted in a table of fixed size, so that a flood of
// distinct clients (one IPv6 /48 alone holds 65,536 /64s) costs the server
// no memory and no time beyond the table's.
//
// The counts are a count-min sketch: four rows of 65,536 counters, each
// client counted in one counter of each row chosen by a keyed hash, and its
// count read as the least of its four. A client is never counted low, so one
// that goes over the limit is always refused; another client shares all four
// of its counters only by chance, so an ordinary client is refused wrongly
// only once some 40 million views a minute (600 for each counter) come in,
// far past what the server can answer. The window slides: the last window's
// counts weigh by the part of it that still lies within one window of now.
//
// Submissions have a limit of their own, kept on the board's database
// (Store::CountSubmission).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace potamop::ranking {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kRows = 4;
  static constexpr std::size_t kWidth = std::size_t{1} << 16;

  RateLimit(std::size_t per_window, Clock::duration window);

  // Counts one view of `client` at `now`; false (and not counted) when the
  // client already made `per_window` in the window before it.
  bool Allow(std::string_view client, Clock::time_point now);

  // The table's size in bytes: the same for one client as for a million.
  static constexpr std::size_t kTableBytes = 2 * kRows * kWidth * sizeof(std::uint16_t);

 private:
  using Counts = std::vector<std::uint16_t>;  // kRows rows of kWidth
  std::array<std::size_t, kRows> Slots(std::string_view client) const;
  void Advance(Clock::time_point now);

  std::size_t per_window_;
  Clock::duration window_;
  std::array<std::uint64_t, 2> key_;  // the hash's key, drawn at start
  std::mutex mutex_;
  Clock::time_point window_start_{};
  bool started_ = false;
  Counts current_;
  Counts last_;
};

}  // namespace potamop::ranking
