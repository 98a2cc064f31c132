// Makes the record of a long expert game, for watching busy screens in the
// window (bench/run.sh): a player that sees the whole field, moves the
// pointer anywhere in one frame, and steers the score so that the drop count
// climbs as far as it can (it peaks in the forties: beyond them the drops
// are too many, too big and too fast for the limit to last).
//
// How it climbs: every 501 units soaked bring one more drop, but a frame
// that ends with the score at 0..99 past a multiple of 10,000 sets the count
// back to score / 10,000 + 5. So the player wrings single frames (few
// points each) while it soaks, keeps a full rag as the score nears the next
// multiple, and then jumps the 100 points with one run of wringing frames
// whose bonus has grown past 100.
//
// usage: expert_game FOLDER [SEED]
// Writes FOLDER/replays/NAME.pmr through the game's own recorder and prints
// "record NAME", then "drops N FIRST LAST": the first and last frames with
// at least N drops in play (N = 25, 40, 50, 100; 0 0 if none), then
// "most_drops N" and "game_over FRAME SCORE". Frames count from the set-up
// frame (1), as --watch shows them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/store.h"
#include "tests/records/play_game.h"

using namespace potamop;
using namespace potamop::records;

namespace {

constexpr int kWindow = 10000;
constexpr int kCapacity = 1000;
constexpr int kWring = 20;
// Pointer positions: the rag's corner is the pointer less (30, 20).
constexpr int kMaxX = 319, kMaxY = 239;
constexpr int kWringPx = 241, kWringPy = 191;
// Over the bucket and right of every drop (drops start at x < 250).
constexpr int kEmptyWringPx = 319, kEmptyWringPy = 239;

bool Touches(const Drop& d, int rag_x, int rag_y) {
  return d.x > rag_x - 14 && d.x < rag_x + 58 && d.y + d.size > static_cast<double>(rag_y) &&
         d.y < static_cast<double>(rag_y + 40);
}

// Points a run of wringing frames gives, frame by frame, as the game adds
// them (the same sums in the same order).
std::vector<std::int64_t> RunPoints(double bonus, int drops, int frames) {
  std::vector<std::int64_t> out;
  for (int j = 0; j < frames; ++j) {
    bonus = bonus + static_cast<double>(drops) * 0.1;
    out.push_back(Round(bonus));
  }
  return out;
}

// Frames of an untouched wringing run that starts at `score` and ends just
// past the next multiple of 10,000 without stopping in its first 100 points;
// 0 when no such run fits in the load.
int CrossingRun(std::int64_t score, int load, int drops) {
  const std::int64_t next = (score / kWindow + 1) * kWindow;
  std::int64_t sum = score;
  const auto points = RunPoints(1.0, drops, load / kWring);
  for (std::size_t j = 0; j < points.size(); ++j) {
    sum += points[j];
    if (sum >= next) return sum >= next + 100 ? static_cast<int>(j + 1) : 0;
  }
  return 0;
}

// The highest score, below the next multiple, from which a run with a full
// rag still jumps it; -1 when no run can (too few drops for the bonus).
std::int64_t LastStart(std::int64_t score, int drops) {
  const std::int64_t next = (score / kWindow + 1) * kWindow;
  const auto points = RunPoints(1.0, drops, kCapacity / kWring);
  std::int64_t before = 0;
  for (auto p : points) {
    if (p >= 101) return next - 1 - before;
    before += p;
  }
  return -1;
}

struct Choice {
  int px = 0, py = 0;
};

class Expert {
 public:
  Choice Next(const GameState& s) {
    const int drops = std::min(s.ActiveDrops, kDropSlots);
    if (run_left_ > 0) {  // a crossing run goes on untouched
      --run_left_;
      return {kEmptyWringPx, kEmptyWringPy};
    }
    const std::int64_t score = s.Score;
    const std::int64_t last = score >= 100 ? LastStart(score, drops) : -1;
    // Crossing: as soon as a run fits once the rag has been filled for it.
    const bool hoarding = last >= 0 && score + (kCapacity - s.RagLoad) + 300 >= last;
    if (hoarding && score <= last) {
      if (const int run = CrossingRun(score, s.RagLoad, drops); run > 0) {
        run_left_ = run - 1;
        return {kEmptyWringPx, kEmptyWringPy};
      }
    }
    return Best(s, drops, score, hoarding && score <= last ? last : -1);
  }

 private:
  // The best place this frame: the most units soaked, drops near the bottom
  // first; a single wringing frame now and then; while hoarding for a run,
  // only places that keep the score at or below `last`, and those from which
  // a run fits first.
  Choice Best(const GameState& s, int drops, std::int64_t score, std::int64_t last) {
    const bool hoarding = last >= 0;
    const bool full = s.RagLoad >= kCapacity;
    const bool wring_due =
        s.RagLoad >= kWring && !wrung_last_ && (hoarding ? full : (s.RagLoad > 700 || s.Limit < 60));
    Choice best{kEmptyWringPx, 10};  // nothing touched
    double best_value = -1e9;
    const auto consider = [&](int px, int py) {
      px = std::clamp(px, 0, kMaxX);
      py = std::clamp(py, 0, kMaxY);
      const bool wrings = px >= kWringPx && py >= kWringPy;
      if (wrings != wring_due) return;
      const int rag_x = px - 30, rag_y = py - 20;
      int units = 0;
      double value = 0;
      for (int n = 1; n <= drops; ++n) {
        const Drop& d = s.Drops[static_cast<std::size_t>(n)];
        if (!Touches(d, rag_x, rag_y)) continue;
        ++units;
        // Drops near the bottom first: they have the fewest frames left.
        // Drops that would reach the bottom before they are used up first.
        const double frames_left = std::max(1.0, (240.0 - d.y) / d.speed);
        value += 1.0 + 32.0 * std::min(1.0, (d.size + 1) / frames_left);
      }
      units = std::min(units, kCapacity - s.RagLoad);
      if (units == 0) value = 0;
      std::int64_t gain = units;
      int load = s.RagLoad + units;
      if (wrings && load >= kWring) {
        gain += Round(s.WringBonus + drops * 0.1);
        load -= kWring;
      }
      const std::int64_t end = score + gain;
      // Landing in the first 100 points sets the count back: only when no
      // run could jump them anyway.
      if (score >= 100 && end % kWindow < 100 && score <= LastStart(score, drops)) return;
      if (hoarding) {
        if (end > last) return;
        if (CrossingRun(end, load, drops) > 0) value += 1000;
      }
      if (value > best_value) {
        best_value = value;
        best = {px, py};
      }
    };
    if (wring_due) {
      consider(kEmptyWringPx, kEmptyWringPy);
      for (int px = kWringPx; px <= kMaxX; px += 6)
        for (int py = kWringPy; py <= kMaxY; py += 8) consider(px, py);
    } else {
      consider(kEmptyWringPx, 10);
      // The best cover lies at an end of some drop's reach, across and down.
      std::vector<int> near;
      for (int a = 1; a <= drops; ++a) {
        const Drop& da = s.Drops[static_cast<std::size_t>(a)];
        if (da.y + da.size < -20) continue;  // not yet within reach
        for (const int rag_x : {da.x + 13, da.x - 57}) {
          near.clear();
          for (int n = 1; n <= drops; ++n) {
            const Drop& d = s.Drops[static_cast<std::size_t>(n)];
            if (d.x > rag_x - 14 && d.x < rag_x + 58 && d.y + d.size > -20) near.push_back(n);
          }
          for (const int n : near) {
            const Drop& d = s.Drops[static_cast<std::size_t>(n)];
            const int low = static_cast<int>(std::ceil(d.y + d.size)) - 1;
            const int high = static_cast<int>(std::floor(d.y)) - 39;
            consider(rag_x + 30, low + 20);
            consider(rag_x + 30, high + 20);
          }
        }
      }
    }
    wrung_last_ = wring_due;
    return best;
  }

  int run_left_ = 0;
  bool wrung_last_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: expert_game FOLDER [SEED]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 7;

  Expert expert;
  const std::array<int, 4> marks{25, 40, 50, 100};
  std::array<std::int64_t, 4> first{}, last{};
  int most = 0;
  // The count of drops in play after frame `frame`.
  const auto note = [&](const GameState& s, std::int64_t frame) {
    if (s.ScreenState != kPlay) return;
    most = std::max(most, s.ActiveDrops);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (s.ActiveDrops < marks[i]) continue;
      if (first[i] == 0) first[i] = frame;
      last[i] = frame;
    }
  };
  int last_x = -1, last_y = -1;
  const auto player = [&](const GameState& s, std::int64_t frame) -> std::optional<InputEvent> {
    note(s, frame - 1);
    if (s.ScreenState != kPlay || s.PlayPhase != kPlaying) return std::nullopt;
    const Choice c = expert.Next(s);
    if (c.px == last_x && c.py == last_y) return std::nullopt;
    last_x = c.px;
    last_y = c.py;
    InputEvent move;
    move.x = c.px;
    move.y = c.py;
    return move;
  };
  constexpr std::int64_t kMostFrames = 60 * 60 * 30;
  const Played played = PlayGame(seed, player, kMostFrames);
  if (!played.record) {
    std::fprintf(stderr, "expert_game: no game over within %lld frames (score %d, drops %d)\n",
                 static_cast<long long>(kMostFrames), played.end.Score, played.end.ActiveDrops);
    return 1;
  }
  const std::int64_t frames = played.record->result.frames;
  note(played.end, frames);

  std::error_code made;
  std::filesystem::create_directories(folder, made);
  const auto name = WriteRecordFile((std::filesystem::path(folder) / "replays").string(), *played.record);
  if (!name) {
    std::fprintf(stderr, "expert_game: %s\n", name.error().c_str());
    return 1;
  }
  std::printf("record %s\n", name->c_str());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    std::printf("drops %d %lld %lld\n", marks[i], static_cast<long long>(first[i]),
                static_cast<long long>(last[i]));
  }
  std::printf("most_drops %d\n", most);
  std::printf("game_over %lld %d\n", static_cast<long long>(frames), played.end.Score);
  return 0;
}
