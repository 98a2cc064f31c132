// Cost of whole game frames on the software back surface with the game's own
// pictures and typeface: a play frame with 100 drops, the game-over frame,
// the logo animation and the title menu. Prints figures; not a test.
#include <benchmark/benchmark.h>

#include <memory>

#include "assets/catalogue.h"
#include "game/game.h"

namespace potamop {
namespace {

class BenchDisplay : public Display {
 public:
  bool CanDraw() override { return true; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return *canvas; }
  void Flip() override {}
  Surface surface;
  std::unique_ptr<TextCanvas> canvas = MakeFontCanvas();
};

class SilentSound : public SoundDevice {
 public:
  bool Ready() const override { return true; }
  void Play(int) override {}
};

class FixedClock : public Clock {
 public:
  DateTime LocalNow() override { return {}; }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return 0; }
};

struct Bench {
  GameState s{};
  Random random{12345};
  BenchDisplay display;
  SilentSound sound;
  FixedClock clock;
  ImageList images = LoadPictures();
  FrameContext ctx{s, random, display.surface, *display.canvas, images, clock, 60};

  void Frame(std::int32_t lag = 16) { RunFrame(ctx, display, sound, lag); }
};

// 100 drops in play all game long; the limit never runs out.
void BM_PlayFrame100Drops(benchmark::State& state) {
  Bench b;
  b.s.ScreenState = kGameSetUp;
  b.Frame();
  b.s.Score = 1000000;  // the score window holds 100 drops in play
  b.s.ActiveDrops = 100;
  for (int n = 6; n <= 100; ++n) SpawnDrop(b.ctx, n);
  b.s.Limit = 2000000000;
  b.s.RagX = 130;
  b.s.RagY = 120;
  b.s.DebugOverlay = true;
  for (auto _ : state) {
    b.Frame();
    b.s.RagLoad = 0;  // keep soaking
    benchmark::DoNotOptimize(b.display.surface.Pixels());
  }
}
BENCHMARK(BM_PlayFrame100Drops)->Unit(benchmark::kMicrosecond);

void BM_GameOverFrame(benchmark::State& state) {
  Bench b;
  b.s.ScreenState = kPlay;
  b.s.PlayPhase = kGameOver;
  b.s.Score = 123456;
  b.s.NewRank = 3;
  b.s.HoverPrimary = true;
  for (auto _ : state) {
    b.Frame();
    benchmark::DoNotOptimize(b.display.surface.Pixels());
  }
}
BENCHMARK(BM_GameOverFrame)->Unit(benchmark::kMicrosecond);

void BM_LogoFrame(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    if (b.s.ScreenState != kLogoAnimation) b.s.ScreenState = kIntroSetUp;
    b.Frame();
    benchmark::DoNotOptimize(b.display.surface.Pixels());
  }
}
BENCHMARK(BM_LogoFrame)->Unit(benchmark::kMicrosecond);

void BM_TitleFrame(benchmark::State& state) {
  Bench b;
  b.s.ScreenState = kTitleMenu;
  b.s.HoverPrimary = true;
  for (auto _ : state) {
    b.Frame();
    benchmark::DoNotOptimize(b.display.surface.Pixels());
  }
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace potamop

BENCHMARK_MAIN();
