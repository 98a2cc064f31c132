// ranking_copy_check_bench [GAMES]: how the copy check tells games apart.
// Plays GAMES bot games (default 1000), each from a seed of its own and
// with a jitter of its own on every move, and counts how many would be
// refused as copies of another (the false alarms: two games from one start
// are the only ones compared); then, for the first 200 seeds, a second
// honest game from the same start (a bot that chases for longer) and a copy
// of the first with 1 to 3 pixels of jitter, and prints the share of frames
// each follows the first within the check's pixels. Not a test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "ranking/submissions/submissions.h"
#include "records/track.h"
#include "tests/records/play_game.h"

namespace potamop::records {
namespace {

// The bot, every move `jitter` pixels off at most (a stream of its own).
Track BotTrack(std::uint32_t seed, std::int64_t chase, int jitter, std::uint32_t stream) {
  const auto player = [&](const GameState& s, std::int64_t frame) {
    auto e = ChaseLowestDrop(s, frame, chase);
    if (e && jitter > 0) {
      stream = stream * 1664525u + 1013904223u;
      e->x += static_cast<int>((stream >> 8) % static_cast<std::uint32_t>(2 * jitter + 1)) - jitter;
      e->y += static_cast<int>((stream >> 20) % static_cast<std::uint32_t>(2 * jitter + 1)) - jitter;
    }
    return e;
  };
  const auto played = PlayGame(seed, player, chase + 20000);
  if (!played.record) return {};
  return TrackOf(*played.record).value_or(Track{});
}

// The first game's path played again, every move up to `jitter` off.
Track CopyTrack(std::uint32_t seed, std::int64_t chase, int jitter) {
  const auto played = PlayCopy(seed, chase, jitter);
  if (!played.record) return {};
  return TrackOf(*played.record).value_or(Track{});
}

}  // namespace
}  // namespace potamop::records

int main(int argc, char** argv) {
  using namespace potamop;
  const int games = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int within = ranking::kCopyWithinPx;
  const double share = ranking::kCopyShare;
  std::map<std::uint32_t, std::vector<records::Track>> by_start;
  for (int g = 0; g < games; ++g) {
    const std::uint32_t seed = 1000u + static_cast<std::uint32_t>(g) * 7919u;
    by_start[seed].push_back(
        records::BotTrack(seed, 1500 + g % 7 * 300, 1 + g % 3, static_cast<std::uint32_t>(g)));
  }
  int compared = 0, alarms = 0;
  for (const auto& [start, tracks] : by_start) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j, ++compared)
        alarms += records::SharedShare(tracks[i], tracks[j], within) >= share;
    }
  }
  std::printf("copy check: within %d px on %.0f%% of the new game's frames\n", within, share * 100);
  std::printf(
      "%d honest games, each its own start and jitter: %d pairs from one start compared, %d refused\n", games,
      compared, alarms);
  std::vector<double> honest, copies[3];
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const records::Track first = records::BotTrack(seed, 2000, 0, 0);
    honest.push_back(records::SharedShare(records::BotTrack(seed, 2600, 2, seed), first, within));
    for (int jitter = 1; jitter <= 3; ++jitter) {
      copies[jitter - 1].push_back(
          records::SharedShare(records::CopyTrack(seed, 2000, jitter), first, within));
    }
  }
  const auto report = [&](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto refused = std::count_if(v.begin(), v.end(), [&](double x) { return x >= share; });
    std::printf("%-40s min %.3f  median %.3f  max %.3f  refused %ld of %zu\n", what, v.front(),
                v[v.size() / 2], v.back(), static_cast<long>(refused), v.size());
  };
  report("same start, another honest bot:", honest);
  report("a copy, 1 px of jitter:", copies[0]);
  report("a copy, 2 px of jitter:", copies[1]);
  report("a copy, 3 px of jitter:", copies[2]);
  return 0;
}
