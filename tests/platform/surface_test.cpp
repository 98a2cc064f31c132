/*
 * Checks that filling a rectangle changes only pixels on the surface, and that a surface can draw
 * in memory lent to it and return to its own. The second test carries one surface through a fixed
 * series of steps, so its checks depend on the drawing before them.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace potamop {
namespace {

TEST(Surface, FillRectClipsToTheSurface) {
  struct Case {
    int x, y, w, h;
    int filled;
  };
  // At (-3, -2) a 5 x 4 box keeps columns 0 to 1 and rows 0 to 1, so 4 pixels. The INT_MAX rows
  // have a right or bottom edge that does not fit in an int.
  const Case cases[] = {
      {10, 20, 5, 3, 15},      {-3, -2, 5, 4, 4},       {318, 238, 10, 10, 4},   {320, 0, 5, 5, 0},
      {INT_MAX, 0, 100, 5, 0}, {0, INT_MAX, 5, 100, 0}, {INT_MIN, 0, 100, 5, 0}, {-5, 0, 5, 5, 0},
      {0, 0, 0, 5, 0},         {0, 0, -5, 5, 0},        {0, 0, INT_MAX, 1, 320}, {0, 0, 320, 240, 320 * 240},
  };
  for (const Case& c : cases) {
    Surface s;
    s.FillRect(c.x, c.y, c.w, c.h, 7);
    int filled = 0;
    for (int i = 0; i < Surface::kWidth * Surface::kHeight; ++i) filled += s.Pixels()[i] == 7;
    EXPECT_EQ(filled, c.filled) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST(Surface, DrawsInLentMemoryAndCopiesOwnTheirPixels) {
  std::vector<std::uint32_t> lent(Surface::kWidth * Surface::kHeight, 5);
  Surface s;
  s.Set(1, 1, 9);
  s.DrawIn(lent.data());
  EXPECT_FALSE(s.InOwnMemory());
  EXPECT_EQ(s.At(1, 1), 5u);  // whatever the lent memory holds
  s.FillRect(0, 0, 2, 2, 7);
  EXPECT_EQ(lent[Surface::kWidth + 1], 7u);

  Surface copy = s;  // drawing on the copy leaves the lent memory alone
  EXPECT_TRUE(copy.InOwnMemory());
  copy.Clear();
  EXPECT_EQ(lent[Surface::kWidth + 1], 7u);
  EXPECT_EQ(copy.At(1, 1), 0u);
  copy = s;
  EXPECT_EQ(copy.At(1, 1), 7u);
  EXPECT_TRUE(copy.InOwnMemory());

  s.DrawIn(nullptr);  // back in its own memory, as it was left
  EXPECT_TRUE(s.InOwnMemory());
  EXPECT_EQ(s.At(1, 1), 9u);
}

}  // namespace
}  // namespace potamop
