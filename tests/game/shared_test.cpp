/*
 * Pins the exact results of the game's generator and integer arithmetic with tables of inputs and
 * expected values. The generator tests compare draws and the state left behind, so both the
 * scaling to a range and the stepping of the seed are fixed. The arithmetic tests concentrate on
 * signs, ties and type limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/shared.h"

namespace potamop {
namespace {

struct SequenceCase {
  std::uint32_t seed;
  std::vector<std::int32_t> draws;  // Random(1000), five times
  std::uint32_t seed_after;
};

TEST(Generator, KnownSeedsGiveKnownDraws) {
  // Seed 1 gives the draws of seed 0 shifted by one place: 31, 861, 202, 272, then a new 671.
  const SequenceCase cases[] = {
      {0, {0, 31, 861, 202, 272}, 1172187917u},
      {1, {31, 861, 202, 272, 671}, 2884733762u},
      {12345, {385, 289, 79, 553, 633}, 2721613530u},
      {0xFFFFFFFFu, {968, 201, 519, 132, 874}, 3754609368u},
  };
  for (const auto& c : cases) {
    Random r{c.seed};
    std::vector<std::int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(r(1000));
    EXPECT_EQ(got, c.draws) << "seed " << c.seed;
    EXPECT_EQ(r.seed, c.seed_after) << "seed " << c.seed;
  }
  Random wide{0};
  EXPECT_EQ(wide(0x7FFFFFFF), 0);
  EXPECT_EQ(wide(0x7FFFFFFF), 67387906);
  EXPECT_EQ(wide(0x7FFFFFFF), 1849087502);
}

TEST(Generator, ZeroGivesZeroButStillAdvances) {
  Random r{77};
  Random reference{77};
  // The reference draws with range 5 and r with range 0, yet they must end equal: the range must
  // not affect how the state steps.
  reference(5);
  EXPECT_EQ(r(0), 0);
  EXPECT_EQ(r, reference);
}

TEST(Round, HalvesGoToTheEvenNeighbour) {
  const struct {
    double v;
    std::int64_t expected;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {3.5, 4},
               {-0.5, 0},
               {-1.5, -2},
               {-2.5, -2},
               {2.4999999, 2},
               {2.5000001, 3},
               {1e300, std::numeric_limits<std::int64_t>::max()},
               {-1e300, std::numeric_limits<std::int64_t>::min()}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.v), c.expected) << c.v;
}

TEST(DivMod, TruncateTowardZeroAndKeepTheDividendsSign) {
  const struct {
    // In each row a = b * q + r: for -7 and 2, 2 * -3 + -1 = -7.
    std::int64_t a, b, q, r;
  } cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {-9, 10, 0, -9}};
  for (const auto& c : cases) {
    EXPECT_EQ(Div(c.a, c.b), c.q) << c.a << " div " << c.b;
    EXPECT_EQ(Mod(c.a, c.b), c.r) << c.a << " mod " << c.b;
  }
}

TEST(SaturatingAdd, HoldsAtTheLimits) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
  // This sum reaches the limit exactly, without needing to be held back.
  EXPECT_EQ(SaturatingAdd(kMax - 1, 1), kMax);
  EXPECT_EQ(SaturatingAdd(-5, 3), -2);
}

}  // namespace
}  // namespace potamop
