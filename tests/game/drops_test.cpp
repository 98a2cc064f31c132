// Placing, drawing and moving the falling drops, and the board's background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "tests/game/game_fixture.h"

namespace potamop::testing {
namespace {

using DropTest = GameTest;

// At score zero the root is 0, so the score adds nothing: speed is 0.1 + Random(30) / 40, at most
// 0.825, and size is Random(10) + 1. The fixed seed makes the 20000 tries repeatable.
TEST_F(DropTest, AtScoreZeroEveryRangeIsCoveredAndKept) {
  int min_x = 1000, max_x = -1000, min_size = 1000, max_size = -1000;
  double min_y = 1e9, max_y = -1e9, min_speed = 1e9, max_speed = -1e9;
  random.seed = 4242;
  for (int i = 0; i < 20000; ++i) {
    Random before = random;
    SpawnDrop(ctx, 1 + i % kDropSlots);
    const Drop& d = s.Drops[1 + i % kDropSlots];
    // Stepping the copy taken before the spawn six times must give the same state, which proves
    // the number of draws but not their ranges.
    for (int k = 0; k < 6; ++k) before(1);
    ASSERT_EQ(random, before) << "six draws per drop";
    ASSERT_EQ(d.y, std::floor(d.y));
    const double steps = (d.speed - 0.1) * 40.0;  // 0.025 apart
    ASSERT_NEAR(steps, std::round(steps), 1e-9);
    min_x = std::min(min_x, d.x), max_x = std::max(max_x, d.x);
    min_y = std::min(min_y, d.y), max_y = std::max(max_y, d.y);
    min_size = std::min(min_size, d.size), max_size = std::max(max_size, d.size);
    min_speed = std::min(min_speed, d.speed), max_speed = std::max(max_speed, d.speed);
  }
  EXPECT_EQ(min_x, 0);
  EXPECT_EQ(max_x, 249);
  EXPECT_EQ(min_y, -99.0);
  EXPECT_EQ(max_y, -50.0);
  EXPECT_EQ(min_size, 1);
  EXPECT_EQ(max_size, 10);
  EXPECT_DOUBLE_EQ(min_speed, 0.1);
  EXPECT_DOUBLE_EQ(max_speed, 0.825);
}

TEST_F(DropTest, DrawsComeInTheirFixedOrder) {
  // At score 10000 the root is 100: the speed adds Random(100) / 160 and the
  // size Random(50) before Random(10).
  s.Score = 10000;
  for (std::uint32_t seed : {1u, 777u, 0xDEADBEEFu}) {
    random.seed = seed;
    // A second generator with the same seed repeats the draws, one statement each, because C++
    // leaves the order of calls within one expression open.
    Random r{seed};
    const int x = r(250);
    const int y = -r(50) - 50;
    const double a = r(30) / 40.0;
    const double b = r(100) / 160.0;
    const int h = r(50);
    const int size = std::min(h + r(10) + 1, 69);
    SpawnDrop(ctx, 7);
    const Drop& d = s.Drops[7];
    EXPECT_EQ(d.x, x);
    EXPECT_EQ(d.y, y);
    // Compared exactly, so the terms must be added in this order; another could round differently.
    EXPECT_EQ(d.speed, a + b + 0.1);
    EXPECT_EQ(d.size, size);
  }
}

TEST_F(DropTest, SizeIsCappedAt69) {
  // From 14763 the root is 122, so Random(61) + Random(10) + 1 could give 70.
  s.Score = 14763;
  // The root of 14763 is just over 121.5 and rounds up to 122. The largest sum is 60 + 9 + 1 = 70,
  // one above the cap.
  int largest = 0;
  for (int i = 0; i < 20000; ++i) {
    SpawnDrop(ctx, 1);
    largest = std::max(largest, s.Drops[1].size);
  }
  EXPECT_EQ(largest, 69);
  s.Score = 2147483647;  // the largest score: every drop at the cap
  for (int i = 0; i < 100; ++i) {
    SpawnDrop(ctx, 100);
    ASSERT_EQ(s.Drops[100].size, 69);
    ASSERT_LE(s.Drops[100].speed, 0.1 + 29 / 40.0 + 46340 / 160.0);
  }
}

TEST_F(DropTest, CellFollowsSizeAndPositionIsRounded) {
  // The cell is size / 10 cut toward zero, so -1 still gives cell 0, while 70 falls beyond the
  // last cell, 6. Halves round to the even row: 10.5 to 10, 11.5 to 12.
  const struct {
    std::int32_t size;
    double y;
    int cell;  // -1: nothing drawn
    int top;
  } cases[] = {
      {0, 10.0, 0, 10},    {9, 10.5, 0, 10},   {10, 11.5, 1, 12},  {-1, 20.0, 0, 20},
      {69, 100.0, 6, 100}, {70, 100.0, -1, 0}, {5, -48.5, 0, -48},
  };
  for (const auto& c : cases) {
    surface().Clear();
    s.Drops[3] = Drop{30, c.size, c.y, 1.0};
    DrawDrop(ctx, 3);
    if (c.cell < 0) {
      EXPECT_EQ(CountPixels(surface(), 0), Surface::kWidth * Surface::kHeight) << c.size;
      continue;
    }
    const std::uint32_t pixel = kPixDropCell0 + static_cast<std::uint32_t>(c.cell);
    // Only the top edge clips in these cases: top -48 leaves 2 of the 50 rows, 34 pixels.
    const int visible_rows = std::min(50, 50 + c.top);
    EXPECT_EQ(CountPixels(surface(), pixel), 17 * visible_rows) << c.size << " at " << c.y;
    EXPECT_EQ(surface().At(30, std::max(c.top, 0)), pixel) << c.size << " at " << c.y;
    EXPECT_EQ(surface().At(46, c.top + 49), pixel) << c.size << " at " << c.y;
  }
}

TEST_F(DropTest, PassesTheBottomOnlyBeyond240) {
  // 239.5 + 0.5 is exactly 240, which has not passed yet; the next step reaches 240.5.
  s.Drops[2] = Drop{0, 1, 239.5, 0.5};
  EXPECT_FALSE(AdvanceDrop(s, 2));
  EXPECT_EQ(s.Drops[2].y, 240.0);
  EXPECT_TRUE(AdvanceDrop(s, 2));
}

TEST_F(DropTest, SlotsOutsideTheTableAreRefused) {
  EXPECT_THROW(SpawnDrop(ctx, 0), std::out_of_range);
  EXPECT_THROW(SpawnDrop(ctx, kDropSlots + 1), std::out_of_range);
  EXPECT_THROW(AdvanceDrop(s, kDropSlots + 1), std::out_of_range);
}

TEST_F(DropTest, BoardPlacesUnplacedSlotsAndMovesOnlyOneToTen) {
  // More than ten, to show that the board does not go by this count. Slots not filled below keep
  // the speed 0 of the zeroed state, which marks them as unplaced.
  s.ActiveDrops = 50;
  s.Score = 0;
  s.Limit = 7;
  s.RagLoad = 8;
  s.Drops[4] = Drop{100, 25, 100.0, 2.0};   // left from a game
  s.Drops[5] = Drop{100, 25, 239.0, 2.0};   // passes the bottom this frame
  s.Drops[11] = Drop{100, 25, 100.0, 2.0};  // beyond the board's ten
  AnimateBoardDrops(ctx);
  for (int n = 1; n <= 10; ++n) EXPECT_GT(s.Drops[n].speed, 0.0) << n;
  EXPECT_EQ(s.Drops[4].y, 102.0);
  EXPECT_EQ(s.Drops[4].size, 25);
  EXPECT_LT(s.Drops[5].y, 0.0);  // placed again
  EXPECT_EQ(s.Drops[11].y, 100.0);
  // Drops are drawn before they move: slot 4 shows 50 rows and slot 5 its one row at 239, though
  // it is then placed again above the surface. New drops at score zero have size 10 at most, so
  // none uses cell 2.
  EXPECT_EQ(CountPixels(surface(), kPixDropCell0 + 2), 17 * 51);  // slot 4 at y 100, slot 5 at 239
  EXPECT_EQ(surface().At(100, 100), kPixDropCell0 + 2);
  EXPECT_EQ((std::tuple{s.Score, s.Limit, s.RagLoad, s.SoundCue, s.ActiveDrops}),
            (std::tuple{0, 7, 8, kCueNone, 50}));
}

}  // namespace
}  // namespace potamop::testing
