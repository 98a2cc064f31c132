// The page views' limit: 600 a minute for each client, in a table that a
// flood of distinct clients does not grow and does not turn against
// ordinary visitors.
#include "ranking/http/rate_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace potamop::ranking {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
constexpr std::size_t kLimit = 600;

std::size_t Allowed(RateLimit& limit, const std::string& client, RateLimit::Clock::time_point at,
                    std::size_t tries) {
  std::size_t allowed = 0;
  for (std::size_t i = 0; i < tries; ++i) allowed += limit.Allow(client, at);
  return allowed;
}

TEST(RateLimit, OneClientGetsItsMinuteAndTheWindowSlides) {
  RateLimit limit(kLimit, std::chrono::minutes(1));
  const RateLimit::Clock::time_point t0{seconds(1000)};
  EXPECT_EQ(Allowed(limit, "192.0.2.7", t0, kLimit + 50), kLimit);
  EXPECT_EQ(Allowed(limit, "192.0.2.8", t0, 10), 10u) << "another client is counted apart";
  // A minute and a half on, half of the last minute still weighs: 300 more.
  EXPECT_EQ(Allowed(limit, "192.0.2.7", t0 + seconds(90), kLimit), kLimit / 2);
  // Two quiet minutes later the client starts afresh.
  EXPECT_EQ(Allowed(limit, "192.0.2.7", t0 + seconds(240), kLimit + 1), kLimit);
}

TEST(RateLimit, AMillionDistinctClientsNeitherGrowItNorShutOutAVisitor) {
  RateLimit limit(kLimit, std::chrono::minutes(1));
  const RateLimit::Clock::time_point t0{seconds(5000)};
  // A million clients within the minute, one view each, and one heavy client.
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string client =
        "2001:db8:" + std::to_string(i / 65536) + ":" + std::to_string(i % 65536) + "::/64";
    ASSERT_TRUE(limit.Allow(client, t0 + milliseconds(i / 20)));
  }
  const auto later = t0 + seconds(50);
  // The heavy client is stopped at its limit, or a few views before it: the
  // flood's counts in its four counters are never less than nothing.
  const std::size_t heavy = Allowed(limit, "198.51.100.1", later, 2 * kLimit);
  EXPECT_LE(heavy, kLimit);
  EXPECT_GE(heavy, kLimit - 30);
  // An ordinary visitor of the same minute gets every one of its views.
  for (int v = 0; v < 20; ++v) EXPECT_EQ(Allowed(limit, "203.0.113." + std::to_string(v), later, 100), 100u);
  static_assert(RateLimit::kTableBytes <= std::size_t{2} << 20, "the table's size is fixed and small");
}

}  // namespace
}  // namespace potamop::ranking
