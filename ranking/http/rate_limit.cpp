#include "ranking/http/rate_limit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace potamop::ranking {

namespace {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-2-4 of `data` under `key`: a client cannot choose addresses that
// share another client's counters without knowing the key.
std::uint64_t SipHash(const std::array<std::uint64_t, 2>& key, std::string_view data) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ key[0];
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ key[1];
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ key[0];
  std::uint64_t v3 = 0x7465646279746573ULL ^ key[1];
  auto round = [&] {
    v0 += v1, v1 = Rotl(v1, 13), v1 ^= v0, v0 = Rotl(v0, 32);
    v2 += v3, v3 = Rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = Rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = Rotl(v1, 17), v1 ^= v2, v2 = Rotl(v2, 32);
  };
  auto word = [](const char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return m;
  };
  const std::size_t whole = data.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = word(data.data() + i, 8);
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
  const std::uint64_t last =
      word(data.data() + whole, data.size() - whole) | (std::uint64_t{data.size()} << 56);
  v3 ^= last;
  round();
  round();
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

RateLimit::RateLimit(std::size_t per_window, Clock::duration window)
    : per_window_(std::min<std::size_t>(per_window, std::numeric_limits<std::uint16_t>::max())),
      window_(window),
      current_(kRows * kWidth),
      last_(kRows * kWidth) {
  std::random_device random;
  for (auto& k : key_) k = (std::uint64_t{random()} << 32) ^ random();
}

std::array<std::size_t, RateLimit::kRows> RateLimit::Slots(std::string_view client) const {
  // One 64-bit hash gives the four rows' 16-bit columns.
  static_assert(kRows * 16 == 64 && kWidth == 1 << 16);
  const std::uint64_t h = SipHash(key_, client);
  std::array<std::size_t, kRows> slots{};
  for (std::size_t row = 0; row < kRows; ++row) slots[row] = row * kWidth + ((h >> (16 * row)) & 0xffff);
  return slots;
}

void RateLimit::Advance(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    window_start_ = now;
    return;
  }
  if (now < window_start_ + window_) return;
  if (now < window_start_ + 2 * window_) {
    last_.swap(current_);
    window_start_ += window_;
  } else {  // quiet for more than a whole window: nothing is remembered
    std::fill(last_.begin(), last_.end(), 0);
    window_start_ = now;
  }
  std::fill(current_.begin(), current_.end(), 0);
}

bool RateLimit::Allow(std::string_view client, Clock::time_point now) {
  const auto slots = Slots(client);
  std::lock_guard lock(mutex_);
  Advance(now);
  std::uint32_t now_count = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last_count = std::numeric_limits<std::uint32_t>::max();
  for (const std::size_t slot : slots) {
    now_count = std::min<std::uint32_t>(now_count, current_[slot]);
    last_count = std::min<std::uint32_t>(last_count, last_[slot]);
  }
  // The share of the last window that still lies within one window of now.
  const auto into = now - window_start_;
  const double still = 1.0 - static_cast<double>(into.count()) / static_cast<double>(window_.count());
  const double estimate = now_count + last_count * std::max(0.0, still);
  if (estimate >= static_cast<double>(per_window_)) return false;
  // Conservative update: only the counters at the least are raised, which
  // keeps other clients' counts as low as they can be.
  for (const std::size_t slot : slots) {
    if (current_[slot] == now_count) current_[slot] = static_cast<std::uint16_t>(now_count + 1);
  }
  return true;
}

}  // namespace potamop::ranking
