#include "platform/surface.h"

#include <gtest/gtest.h>

#include <climits>

namespace potamop {
namespace {

TEST(Surface, FillRectClipsToTheSurface) {
  struct Case {
    int x, y, w, h;
    int filled;
  };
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

}  // namespace
}  // namespace potamop
