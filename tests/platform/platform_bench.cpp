// Drawing costs of the back surface: keyed picture cells and cached text.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/catalogue.h"
#include "platform/image_list.h"
#include "platform/text_canvas.h"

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

// The same with the game's own drop picture.
void BM_HundredGameDrops(benchmark::State& state) {
  const ImageList pictures = LoadPictures();
  Surface surface;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) pictures.Draw(surface, 0, i % 7, (i * 37) % 330 - 10, (i * 53) % 260 - 30);
    benchmark::DoNotOptimize(surface.Pixels());
  }
}
BENCHMARK(BM_HundredGameDrops)->Unit(benchmark::kMicrosecond);

// The title menu's four texts, two of them centred by their width.
void BM_TitleMenuTexts(benchmark::State& state) {
  auto canvas = MakeFontCanvas();
  Surface surface;
  for (auto _ : state) {
    TextCanvas& c = *canvas;
    c.SetFontSize(18);
    c.SetFontColor(clWhite);
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetBrushColor(clRed);
    c.TextOut(surface, 50, 150, "START");
    c.SetBrushStyle(BrushStyle::Clear);
    c.TextOut(surface, 180, 150, "RANKING");
    c.SetFontSize(12);
    const char* hint = "[Alt]+[F8]でﾌﾙｽｸﾘｰﾝ切替";
    c.TextOut(surface, 160 - c.TextWidth(hint) / 2, 190, hint);
    c.SetFontColor(clRed);
    const char* notice = "(C) 2026 DROPWORKS  ポタモップ";
    c.TextOut(surface, 160 - c.TextWidth(notice) / 2, 220, notice);
    benchmark::DoNotOptimize(surface.Pixels());
  }
}
BENCHMARK(BM_TitleMenuTexts)->Unit(benchmark::kMicrosecond);

// One width: the ranking board's heading.
void BM_TextWidth(benchmark::State& state) {
  auto canvas = MakeFontCanvas();
  canvas->SetFontSize(16);
  for (auto _ : state) benchmark::DoNotOptimize(canvas->TextWidth("歴代ランキングベスト１０"));
}
BENCHMARK(BM_TextWidth)->Unit(benchmark::kMicrosecond);

// The ranking board's 33 texts (heading twice, ten rows of three, RETURN).
void BM_RankingBoardTexts(benchmark::State& state) {
  auto canvas = MakeFontCanvas();
  Surface surface;
  for (auto _ : state) {
    TextCanvas& c = *canvas;
    c.SetBrushStyle(BrushStyle::Clear);
    c.SetFontSize(16);
    const char* heading = "歴代ランキングベスト１０";
    c.TextOut(surface, 161 - c.TextWidth(heading) / 2, 6, heading);
    c.TextOut(surface, 160 - c.TextWidth(heading) / 2, 5, heading);
    for (int n = 1; n <= 10; ++n) {
      c.SetFontSize(14);
      const char* place[] = {"1.", "2.", "3.", "4.", "5.", "6.", "7.", "8.", "9.", "10."};
      c.TextOut(surface, 100 - c.TextWidth(place[n - 1]), 15 * n + 20, place[n - 1]);
      c.TextOut(surface, 170 - c.TextWidth("123456"), 15 * n + 20, "123456");
      c.SetFontSize(10);
      c.TextOut(surface, 180, 15 * n + 24, "26/12/16 09:30");
    }
    c.SetFontSize(16);
    c.TextOut(surface, 160 - c.TextWidth("RETURN") / 2, 210, "RETURN");
    benchmark::DoNotOptimize(surface.Pixels());
  }
}
BENCHMARK(BM_RankingBoardTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace potamop

BENCHMARK_MAIN();
