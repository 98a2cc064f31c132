/*
 * Clips a rectangle to the surface, then fills what is left row by row.
 */
#include "platform/surface.h"

#include <algorithm>

namespace potamop {

void Surface::FillRect(int x, int y, int w, int h, std::uint32_t pixel) {
  const long x0 = std::max(0L, static_cast<long>(x));
  const long y0 = std::max(0L, static_cast<long>(y));
  const long x1 = std::min(static_cast<long>(kWidth), static_cast<long>(x) + w);
  const long y1 = std::min(static_cast<long>(kHeight), static_cast<long>(y) + h);
  // std::fill needs a start not past its end; an empty row range needs no such test, as the loop
  // then never runs.
  if (x0 >= x1) return;  // wholly left or right of the surface
  for (long row = y0; row < y1; ++row) {
    std::fill(Row(static_cast<int>(row)) + x0, Row(static_cast<int>(row)) + x1, pixel);
  }
}

}  // namespace potamop
