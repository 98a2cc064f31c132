// Drawing costs of the back surface: keyed picture cells and cached text.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/image_list.h"

namespace potamop {
namespace {

// A drop sheet like the game's: seven 17 x 50 cells, blue background keyed,
// each cell a teardrop growing from the top edge.
PictureItem DropSheet() {
  IndexedPicture p;
  p.width = 119;
  p.height = 50;
  p.palette[1] = PixelFromRgb(0, 0, 255);
  p.palette[2] = PixelFromRgb(204, 153, 51);
  p.indices.assign(119 * 50, 1);
  for (int c = 0; c < 7; ++c) {
    const int height = (c + 1) * 50 / 7;
    for (int y = 0; y < height; ++y) {
      const int half = 1 + y * 8 / height;
      for (int x = 8 - half; x <= 8 + half; ++x)
        p.indices[static_cast<std::size_t>(y * 119 + c * 17 + x)] = 2;
    }
  }
  PictureSettings st;
  st.pattern_width = 17;
  st.pattern_height = 50;
  st.transparent = true;
  st.transparent_color = clBlue;
  return PictureItem(std::move(p), st);
}

void BM_HundredDropCells(benchmark::State& state) {
  const PictureItem sheet = DropSheet();
  Surface surface;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) sheet.Draw(surface, i % 7, (i * 37) % 330 - 10, (i * 53) % 260 - 30);
    benchmark::DoNotOptimize(surface.Pixels());
  }
}
BENCHMARK(BM_HundredDropCells)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace potamop

BENCHMARK_MAIN();
