// Cost of one dump line: a quiet intro state (all drops empty) and a busy
// play state (100 drops with arbitrary reals, full table).
#include <benchmark/benchmark.h>

#include <string>

#include "game/shared.h"
#include "replay/dump.h"

namespace potamop::replay {
namespace {

GameState BusyState() {
  GameState s{};
  Random r;
  r.seed = 12345;
  s.ScreenState = 5;
  s.ActiveDrops = 100;
  s.WringBonus = 1.0 / 3.0;
  for (int n = 1; n <= kDropSlots; ++n) {
    s.Drops[static_cast<std::size_t>(n)] =
        Drop{r(303), r(70), -50.0 + r(290) + r(1000) / 997.0, 0.5 + r(1000) / 331.0};
  }
  for (int p = 1; p <= kPlaces + 1; ++p) {
    s.HighScores.Scores[static_cast<std::size_t>(p)] = r(100000);
    s.HighScores.Stamps[static_cast<std::size_t>(p)] = "26/12/16 09:30";
  }
  return s;
}

void Line(benchmark::State& state, const GameState& s) {
  std::string out;
  out.reserve(1 << 16);
  for (auto _ : state) {
    out.clear();
    AppendFrameLine(out, 123456, 0, s, 4242, 60);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  state.counters["bytes/line"] = static_cast<double>(out.size());
}

void BM_DumpLineIntro(benchmark::State& state) { Line(state, GameState{}); }
void BM_DumpLinePlay(benchmark::State& state) { Line(state, BusyState()); }
BENCHMARK(BM_DumpLineIntro);
BENCHMARK(BM_DumpLinePlay);

}  // namespace
}  // namespace potamop::replay

BENCHMARK_MAIN();
