// What each stage of a frame costs headless, on the software back surface
// with the game's own pictures and typeface: clearing, drops, pictures,
// texts, and whole frames of every screen. Prints Google Benchmark's table,
// then a compact one of CPU microseconds per frame against the goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "platform/text_canvas.h"
#include "scores/high_scores.h"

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

class BenchSound : public SoundDevice {
 public:
  bool Ready() const override { return true; }
  void Play(int) override {}
};

class BenchClock : public Clock {
 public:
  DateTime LocalNow() override { return {2026, 12, 16, 9, 30, 0}; }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return 0; }
};

// One game with its display, pictures and clock, as the frame sees them.
struct Rig {
  GameState s{};
  Random random{20261216};
  BenchDisplay display;
  BenchSound sound;
  BenchClock clock;
  ImageList images = LoadPictures();
  FrameContext ctx{s, random, display.surface, *display.canvas, images, clock, 60};

  Rig() {
    for (int n = 1; n <= kPlaces; ++n) {
      s.HighScores.Scores[n] = 11000 - n * 1000;
      s.HighScores.Stamps[n] =
          n % 3 == 0 ? "26/12/16 09:0" + std::to_string(n) : "26/11/0" + std::to_string(n) + " 21:15";
    }
    s.NewRank = 4;
  }

  std::int32_t Frame() { return RunFrame(ctx, display, sound, 16); }

  // A game in play with `drops` drops spread over the field, the rag in the
  // middle and a limit that never runs out.
  void PlayWith(int drops) {
    s.ScreenState = kGameSetUp;
    Frame();
    s.Score = 5000;  // outside the score window's first points: the count stays
    s.ActiveDrops = drops;
    for (int n = 1; n <= kDropSlots; ++n) SpawnDrop(ctx, n);
    SpreadDrops();
    s.Limit = 2000000000;
    s.RagX = 130;
    s.RagY = 120;
  }
  // Every slot somewhere on the surface, of every size.
  void SpreadDrops() {
    for (int n = 1; n <= kDropSlots; ++n) {
      Drop& d = s.Drops[static_cast<std::size_t>(n)];
      d.y = (n * 37) % 230;
      d.size = (n * 13) % 70;
    }
  }
};

void Finish(Rig& r) {
  benchmark::DoNotOptimize(r.display.surface.Pixels());
  benchmark::ClobberMemory();
}

// --- stages ---

void BM_Clear(benchmark::State& state) {
  Rig r;
  for (auto _ : state) {
    r.display.surface.Clear();
    Finish(r);
  }
}
BENCHMARK(BM_Clear);

void BM_Drops(benchmark::State& state) {
  Rig r;
  r.PlayWith(100);
  const int drops = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int n = 1; n <= drops; ++n) DrawDrop(r.ctx, n);
    Finish(r);
  }
}
BENCHMARK(BM_Drops)->Arg(5)->Arg(50)->Arg(100);

// The title picture and the rag, as the title menu places them.
void BM_PicturesTitleAndRag(benchmark::State& state) {
  Rig r;
  r.s.RagX = 100;
  r.s.RagY = 140;
  for (auto _ : state) {
    DrawTitlePictures(r.ctx);
    Finish(r);
  }
}
BENCHMARK(BM_PicturesTitleAndRag);

// The title menu's four texts with its fonts and brushes, START lit.
void BM_TextTitleMenu(benchmark::State& state) {
  Rig r;
  r.s.HoverPrimary = true;
  for (auto _ : state) {
    DrawTitleTexts(r.ctx);
    Finish(r);
  }
}
BENCHMARK(BM_TextTitleMenu);

// The play screen's numbers and labels, the numbers changing every frame.
void BM_TextPlayHud(benchmark::State& state) {
  Rig r;
  std::int32_t score = 123456;
  for (auto _ : state) {
    ++score;
    r.s.Score = score;
    r.s.RagLoad = score % 1000;
    r.s.Limit = score % 97;
    DrawHud(r.ctx);
    Finish(r);
  }
}
BENCHMARK(BM_TextPlayHud);

// --- whole frames, clear to flip ---

// The logo animation, held in the middle of its run.
void BM_FrameIntro(benchmark::State& state) {
  Rig r;
  r.s.ScreenState = kIntroSetUp;
  r.Frame();
  for (auto _ : state) {
    r.s.LogoCounter = 100;
    r.Frame();
    Finish(r);
  }
}
BENCHMARK(BM_FrameIntro);

void BM_FrameTitleMenu(benchmark::State& state) {
  Rig r;
  r.s.ScreenState = kTitleMenu;
  HandleMouseMove(r.s, 100, 160);  // over START
  for (auto _ : state) {
    r.Frame();
    Finish(r);
  }
}
BENCHMARK(BM_FrameTitleMenu);

// Play with 5, 50 or 100 drops, soaking into the rag; the count is held.
void BM_FramePlay(benchmark::State& state) {
  Rig r;
  const int drops = static_cast<int>(state.range(0));
  r.PlayWith(drops);
  for (auto _ : state) {
    r.Frame();
    r.s.ActiveDrops = drops;
    r.s.RagLoad = 0;
    r.SpreadDrops();  // all of them in sight again
    Finish(r);
  }
}
BENCHMARK(BM_FramePlay)->Arg(5)->Arg(50)->Arg(100);

// Play with 100 drops and the debug line: the fullest play frame.
void BM_FramePlay100Debug(benchmark::State& state) {
  Rig r;
  r.PlayWith(100);
  r.s.DebugOverlay = true;
  for (auto _ : state) {
    r.Frame();
    r.s.ActiveDrops = 100;
    r.s.RagLoad = 0;
    r.SpreadDrops();
    Finish(r);
  }
}
BENCHMARK(BM_FramePlay100Debug);

// The game-over overlay with the rank, the debug line and RETURN lit, after a
// game of 100 drops (the drops stand still and are not drawn then).
void BM_FrameGameOver(benchmark::State& state) {
  Rig r;
  r.PlayWith(100);
  r.s.DebugOverlay = true;
  r.s.PlayPhase = kGameOver;
  r.s.Score = 98765;
  r.s.NewRank = 2;
  HandleMouseMove(r.s, 160, 225);
  for (auto _ : state) {
    r.Frame();
    Finish(r);
  }
}
BENCHMARK(BM_FrameGameOver);

void BM_FrameRankingBoard(benchmark::State& state) {
  Rig r;
  r.s.ScreenState = kRankingBoard;
  r.SpreadDrops();
  for (auto _ : state) {
    r.Frame();
    Finish(r);
  }
}
BENCHMARK(BM_FrameRankingBoard);

// Google Benchmark's own table, and the figures kept for the compact one.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      if (run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      // With repetitions the median stands for the name.
      if (median || !cpu_us_.count(name))
        cpu_us_[name] = ToMicroseconds(run.GetAdjustedCPUTime(), run.time_unit);
      if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    }
  }
  void PrintCompact() const {
    // Goals for a headless frame, CPU microseconds.
    const std::map<std::string, double> goals = {
        {"BM_FrameTitleMenu", 200}, {"BM_FramePlay100Debug", 150}, {"BM_FrameGameOver", 150}};
    std::printf("\n%-26s %10s %8s\n", "stage (CPU per frame)", "us", "goal");
    for (const auto& name : order_) {
      const auto goal = goals.find(name);
      if (goal == goals.end()) {
        std::printf("%-26s %10.1f\n", name.c_str(), cpu_us_.at(name));
      } else {
        std::printf("%-26s %10.1f %8.0f %s\n", name.c_str(), cpu_us_.at(name), goal->second,
                    cpu_us_.at(name) <= goal->second ? "ok" : "OVER");
      }
    }
  }

 private:
  static double ToMicroseconds(double t, benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return t / 1000.0;
      case benchmark::kMicrosecond:
        return t;
      case benchmark::kMillisecond:
        return t * 1000.0;
      case benchmark::kSecond:
        return t * 1e6;
    }
    return t;
  }
  std::map<std::string, double> cpu_us_;
  std::vector<std::string> order_;
};

}  // namespace
}  // namespace potamop

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  potamop::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  collector.PrintCompact();
  benchmark::Shutdown();
  return 0;
}
