/*
 * Builds pictures whose palette maps each index to itself, so the value put into a picture is the
 * value found on the surface after drawing. Tests then check single pixels or count a value over
 * the whole surface.
 */
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <numeric>

namespace potamop::testing {

namespace {
// Cells are `pattern_w` columns wide: with 17, x 16 is cell 0 and x 17 is cell 1. A width of 0
// means one undivided picture and must not reach the division. Values must fit in a byte.
PictureItem Solid(int w, int h, int pattern_w, int cells, std::uint32_t first_pixel) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  p.indices.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int cell = pattern_w == 0 ? 0 : std::min(x / pattern_w, cells - 1);
      p.indices[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(first_pixel + cell);
    }
  }
  std::iota(p.palette.begin(), p.palette.end(), 0u);  // entry i is pixel value i
  PictureSettings settings;
  settings.pattern_width = pattern_w;
  return PictureItem(std::move(p), settings);
}
}  // namespace

ImageList TestPictures() {
  ImageList list;
  list.Add(Solid(119, 50, 17, 7, kPixDropCell0));  // drops: seven cells 17 x 50
  list.Add(Solid(60, 40, 0, 1, kPixRag));
  list.Add(Solid(40, 47, 0, 1, kPixBucket));
  list.Add(Solid(240, 100, 0, 1, kPixTitle));
  list.Add(Solid(150, 32, 0, 1, kPixLogo));
  return list;
}

int CountPixels(const Surface& surface, std::uint32_t pixel) {
  return static_cast<int>(
      std::count(surface.Pixels(), surface.Pixels() + Surface::kWidth * Surface::kHeight, pixel));
}

}  // namespace potamop::testing
