// The benchmarks' probes: percentiles, and which times they pair up.
#include "platform/frame_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace potamop {
namespace {

TEST(Spread, NearestRankPercentiles) {
  std::vector<double> values;
  for (int i = 100; i >= 1; --i) values.push_back(i);  // unsorted on purpose
  const Spread s = Spread::Of(values);
  EXPECT_EQ(s.n, 100u);
  EXPECT_EQ(s.p1, 1);
  EXPECT_EQ(s.p50, 50);
  EXPECT_EQ(s.p99, 99);
  EXPECT_EQ(s.max, 100);
  EXPECT_EQ(Spread::Of({}).n, 0u);
  EXPECT_EQ(Spread::Of({7}).p1, 7);
}

TEST(FrameProbe, InputToScreenCountsOnlyTheMoveEachFrameDraws) {
  FrameProbe probe(true);
  constexpr std::uint64_t kMs = 1000000;
  // The server's 32-bit milliseconds wrap while the monotonic clock does not.
  const std::uint64_t base = (std::uint64_t{1} << 32) * kMs;
  probe.Flipped(base - 2 * kMs);
  probe.PointerHandled(0xFFFFFFF0u);  // 16 ms before the wrap, never drawn
  probe.PointerHandled(0xFFFFFFFEu);  // 2 ms before it: the frame draws this one
  probe.Flipped(base + 3 * kMs + kMs / 2);
  probe.Flipped(base + 20 * kMs);  // no move since the last frame
  ASSERT_EQ(probe.InputToScreenMs().size(), 1u);
  EXPECT_DOUBLE_EQ(probe.InputToScreenMs()[0], 5.5);
}

TEST(CueProbe, EveryStartIsTimedToTheNextBufferMixed) {
  CueProbe probe;
  probe.Mixed(1000);  // nothing requested yet
  probe.Requested(2000000);
  probe.Requested(5000000);
  probe.Mixed(12000000);
  probe.Mixed(40000000);  // nothing new
  ASSERT_EQ(probe.CueToSoundMs().size(), 2u);
  EXPECT_DOUBLE_EQ(probe.CueToSoundMs()[0], 10.0);
  EXPECT_DOUBLE_EQ(probe.CueToSoundMs()[1], 7.0);
}

}  // namespace
}  // namespace potamop
