// Game records in figures (not a test; run it by hand, it prints a table):
// record sizes of a short game, of a 5-minute game of constant mouse play
// and of 5 minutes of random pointer jumps; the speed of proving a record,
// blind and with its pictures drawn; and the worst frame time around game
// over with and without recording, headless, through the main window's
// handlers as the window runs them.
//
// usage: records_bench [scratch-dir]   (default: a folder under /tmp)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "app/record_folder.h"
#include "records/format.h"
#include "records/sha256.h"
#include "records/store.h"
#include "records/verify.h"
#include "replay/headless.h"
#include "scores/high_scores.h"

using namespace potamop;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

enum class Style { kIdle, kHuman, kFastHand, kRandom };

// CPU time of the calling thread, microseconds: a frame's own cost, which
// other threads and other programs on the machine do not inflate.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct GameRun {
  std::int64_t frames = 0;
  std::int32_t score = 0;
  double worst_over_us = 0;   // worst frame of the 60 before and after game over
  double worst_other_us = 0;  // worst frame elsewhere in the game
  double over_frame_us = 0;   // the game-over frame itself
  double after_over_us = 0;   // the frame after it
  double over_cpu_us = 0;     // the game-over frame's own CPU time
};

// One game from the title menu in `dir`: START by Alt+Up, then frames of 16
// and 17 ms until game over plus 60, the pointer moved as `style` says.
GameRun PlayGame(const fs::path& dir, Style style, std::int64_t play_frames, bool keep_records,
                 std::uint32_t seed) {
  replay::HeadlessDisplay display(MakeFontCanvas());
  replay::ScriptedClock clock({2026, 12, 16, 9, 30, 0}, seed);
  replay::SilentSound sound(true);
  replay::HeadlessShell shell;
  replay::StderrErrors errors;
  const std::string score_file = (dir / "hisc.dat").string();
  RecordFolder folder(score_file);
  const GameHost host{.display = display,
                      .sound = sound,
                      .clock = clock,
                      .shell = shell,
                      .errors = errors,
                      .score_file = score_file,
                      .record_keeper = keep_records ? &folder : nullptr};
  GameRun run;
  std::vector<double> times, cpu;
  {
    HighScoreTable table;
    FillDefaultScores(table);
    SaveHighScores(table, host.score_file);
  }
  std::int64_t over_at = -1;
  {
    GameWindow form(host);
    FrameTimer& timer = form.DXTimer1();
    form.Create();
    form.DisplayInitialized(0);
    std::uint16_t up = VK_UP;
    form.KeyDown(up, ssAlt);
    std::mt19937 rng(seed);
    double px = 160, py = 120;
    std::uint64_t now = 0;
    for (std::int64_t f = 1; f < 200000; ++f) {
      const GameState& s = form.State();
      if (style != Style::kIdle && over_at < 0) {
        double tx = 160, ty = 150;
        if (style == Style::kRandom) {
          tx = std::uniform_int_distribution<int>(0, 319)(rng);
          ty = std::uniform_int_distribution<int>(0, 239)(rng);
          px = tx;
          py = ty;
        } else {
          if (f > play_frames) {
            ty = -200;  // out of reach, still moving
            tx = 160 + 100 * std::sin(f / 50.0);
          } else if (s.RagLoad >= 300) {
            tx = 300;
            ty = 230;
          } else {
            int lowest = 1;
            for (int n = 1; n <= std::min(s.ActiveDrops, kDropSlots); ++n) {
              if (s.Drops[n].y < 200 && s.Drops[n].y > s.Drops[lowest].y) lowest = n;
            }
            tx = s.Drops[lowest].x + 8;
          }
          // A hand: at most 12 px a frame towards the target (40 for a fast
          // one), a pixel or three of tremor.
          const double reach = style == Style::kFastHand ? 40.0 : 12.0;
          const int tremor = style == Style::kFastHand ? 3 : 1;
          px += std::clamp(tx - px, -reach, reach) + std::uniform_int_distribution<int>(-tremor, tremor)(rng);
          py += std::clamp(ty - py, -reach, reach) + std::uniform_int_distribution<int>(-tremor, tremor)(rng);
        }
        form.MouseMove(0, static_cast<int>(px), static_cast<int>(py));
      } else if (f == 1) {
        form.MouseMove(0, 160, -300);
      }
      const std::int32_t lag = 16 + static_cast<std::int32_t>(f % 3 == 0);
      now += static_cast<std::uint64_t>(lag);
      timer.Fire(now);
      const double c0 = ThreadCpuUs();
      const auto t0 = Steady::now();
      form.Timer(lag);
      times.push_back(std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
      cpu.push_back(ThreadCpuUs() - c0);
      clock.Advance(lag);
      if (over_at < 0 && s.ScreenState == kPlay && s.PlayPhase == kGameOver) {
        over_at = f;
        run.frames = f - 1;  // the set-up came at the first frame after Alt+Up... counted from 1
        run.score = s.Score;
      }
      if (over_at > 0 && f >= over_at + 60) break;
    }
    form.FlushRecords();
  }
  run.frames = over_at;
  for (std::int64_t f = 1; f <= static_cast<std::int64_t>(times.size()); ++f) {
    const double t = times[static_cast<std::size_t>(f - 1)];
    if (f >= over_at - 60 && f <= over_at + 60) {
      run.worst_over_us = std::max(run.worst_over_us, t);
    } else if (f > 10) {
      run.worst_other_us = std::max(run.worst_other_us, t);
    }
    if (f == over_at) {
      run.over_frame_us = t;
      run.over_cpu_us = cpu[static_cast<std::size_t>(f - 1)];
    }
    if (f == over_at + 1) run.after_over_us = t;
  }
  return run;
}

fs::path OnlyRecord(const fs::path& dir) {
  fs::path found;
  for (const auto& e : fs::directory_iterator(dir / "replays")) found = e.path();
  return found;
}

fs::path Fresh(const fs::path& root, const std::string& name) {
  const fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1
                            ? fs::path(argv[1])
                            : fs::temp_directory_path() / ("records-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);

  std::printf(
      "| game | frames | score | record bytes | body unpacked | unpacked / packed |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  struct Sized {
    const char* name;
    Style style;
    std::int64_t play;
  } games[] = {{"short: rag out of reach", Style::kIdle, 0},
               {"5 minutes of hand-like play, then out of reach", Style::kHuman, 18000},
               {"5 minutes of a fast hand (40 px a frame), then out of reach", Style::kFastHand, 18000},
               {"random pointer jumps every frame", Style::kRandom, 0}};
  fs::path long_record;
  for (const Sized& g : games) {
    const fs::path dir = Fresh(root, "size");
    const GameRun run = PlayGame(dir, g.style, g.play, true, 7);
    const fs::path rec = OnlyRecord(dir);
    const std::string file = records::ReadRecordFile(rec.string()).value_or("");
    const auto header = records::CheckRecordHeader(file, records::kMaxFrames);
    const std::size_t body = header ? header->body_bytes : 0;
    std::printf("| %s | %lld | %d | %zu | %zu | %.1f |\n", g.name, static_cast<long long>(run.frames),
                run.score, file.size(), body, static_cast<double>(body) / static_cast<double>(file.size()));
    if (g.style == Style::kHuman) {
      long_record = root / "long.pmr";
      fs::copy_file(rec, long_record, fs::copy_options::overwrite_existing);
    }
  }

  // Proving: the long record, blind as the proof runs it and with every
  // frame's pictures drawn as re-runs used to; CPU time, so that other
  // programs on the machine do not slow either down.
  const std::string bytes = records::ReadRecordFile(long_record.string()).value_or("");
  const auto prove = [&](records::Drawing drawing, records::Verdict& v) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
      const double t0 = ThreadCpuUs();
      v = records::VerifyRecord(bytes, records::kMaxFrames, drawing);
      const double s = (ThreadCpuUs() - t0) / 1e6;
      best = std::max(best, static_cast<double>(v.frames) / s);
    }
    return best;
  };
  records::Verdict blind, drawn;
  const double blind_fps = prove(records::Drawing::kBlind, blind);
  const double drawn_fps = prove(records::Drawing::kDrawn, drawn);
  const auto outcome = [](const records::Verdict& v) {
    return v.kind == records::Verdict::Kind::kVerified ? std::string("verified") : v.reason;
  };
  std::printf(
      "\nproving the 5-minute record, %lld frames, frames per second of the thread's CPU time (best of 5; "
      "SHA-256 by %s):\n",
      static_cast<long long>(blind.frames),
      records::Sha256UsesInstructions() ? "the processor's instructions" : "libmd");
  std::printf("| re-run | verdict | frames/s |\n|---|---|---:|\n");
  std::printf("| blind: no pictures | %s | %.0f |\n", outcome(blind).c_str(), blind_fps);
  std::printf("| every frame's pictures drawn | %s | %.0f |\n", outcome(drawn).c_str(), drawn_fps);
  std::printf("| blind / drawn | | %.1fx |\n", drawn_fps > 0 ? blind_fps / drawn_fps : 0.0);

  // Frame times around game over: a hand-played game of about a minute.
  std::printf(
      "\n| headless, µs of wall time | game-over frame (its CPU) | frame after | worst of ±60 frames around "
      "| worst elsewhere |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  for (bool keep : {false, true}) {
    GameRun worst;
    for (int i = 0; i < 5; ++i) {
      const fs::path dir = Fresh(root, keep ? "with" : "without");
      const GameRun r = PlayGame(dir, Style::kHuman, 3000, keep, 11 + i);
      worst.over_frame_us = std::max(worst.over_frame_us, r.over_frame_us);
      worst.over_cpu_us = std::max(worst.over_cpu_us, r.over_cpu_us);
      worst.after_over_us = std::max(worst.after_over_us, r.after_over_us);
      worst.worst_over_us = std::max(worst.worst_over_us, r.worst_over_us);
      worst.worst_other_us = std::max(worst.worst_other_us, r.worst_other_us);
    }
    std::printf("| %s (worst of 5 games) | %.1f (%.1f) | %.1f | %.1f | %.1f |\n",
                keep ? "with recording" : "without recording", worst.over_frame_us, worst.over_cpu_us,
                worst.after_over_us, worst.worst_over_us, worst.worst_other_us);
  }
  fs::remove_all(root);
  return 0;
}
