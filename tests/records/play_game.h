// Games played through the game's own frames with a recorder beside them, as
// the window would feed it: shared by the record tests and the ranking's
// record maker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/playback.h"
#include "records/recorder.h"
#include "scores/high_scores.h"
#include "tests/support/fakes.h"

namespace potamop::records {

// Where the pointer goes before frame `frame`: under the lowest drop in play,
// and over the bucket once the rag holds 300 units, for `chase_frames`
// frames; then out of reach, so the limit runs out.
inline std::optional<InputEvent> ChaseLowestDrop(const GameState& s, std::int64_t frame,
                                                 std::int64_t chase_frames) {
  InputEvent e;
  if (frame > chase_frames) {
    e.y = -200;
    return e;
  }
  if (s.RagLoad >= 300) {
    e.x = 290;
    e.y = 230;
    return e;
  }
  int lowest = 1;
  for (int n = 1; n <= std::min(s.ActiveDrops, kDropSlots); ++n) {
    if (s.Drops[n].y > s.Drops[lowest].y) lowest = n;
  }
  e.x = s.Drops[lowest].x + 8;
  e.y = 150;
  return e;
}

// Where the pointer goes before frame `frame`; nothing when it stays.
using Player = std::function<std::optional<InputEvent>(const GameState&, std::int64_t frame)>;

struct Played {
  std::optional<Record> record;
  GameState end;  // the state after game over
};

// Plays one game from the title menu: START by Alt+Up, then frames until
// game over (at most `limit`), the recorder seeing what the window would
// hand it. `extra` may add events before a frame.
inline Played PlayGame(std::uint32_t seed, const Player& player, std::int64_t limit = 20000,
                       const std::function<void(GameState&, GameRecorder&, std::int64_t)>& extra = {}) {
  auto s = std::make_unique<GameState>();
  Random random;
  random.seed = seed;
  testing::FakeDisplay display;
  testing::FakeSound sound;
  testing::FakeClock clock;
  testing::FakeShell shell;
  static const ImageList pictures = LoadPictures();
  RememberingClock remembering(clock);
  FrameContext ctx{*s, random, display.surface, display.canvas, pictures, remembering, 0};
  FillDefaultScores(s->HighScores);
  s->ScreenState = kTitleMenu;
  GameRecorder recorder;
  const auto send = [&](const InputEvent& e) {
    recorder.Event(e);
    ApplyEvent(*s, e, shell);
  };
  InputEvent up;
  up.kind = InputEvent::Kind::kKey;
  up.key = VK_UP;
  up.shift = ssAlt;
  send(up);
  Played out;
  for (std::int64_t frame = 1; frame <= limit && !out.record; ++frame) {
    if (auto e = player(*s, frame)) send(*e);
    if (extra) extra(*s, recorder, frame);
    remembering.Forget();
    recorder.BeforeFrame(*s, random.seed, sound.ready);
    const std::int32_t lag = 16 + static_cast<std::int32_t>(frame % 2);
    RunFrame(ctx, display, sound, lag);
    clock.now.second = static_cast<int>(frame / 60 % 60);
    out.record = recorder.AfterFrame(*s, random.seed, lag, remembering);
  }
  out.end = *s;
  return out;
}

// Game `seed` as ChaseLowestDrop plays it for `chase_frames` frames, played
// again from its path with each move up to `jitter` pixels off (a stream of
// its own for each seed): a copy of a game as a cheat would make one, a
// game of its own to a re-run.
inline Played PlayCopy(std::uint32_t seed, std::int64_t chase_frames, int jitter) {
  std::vector<std::optional<InputEvent>> path;
  PlayGame(
      seed,
      [&](const GameState& s, std::int64_t frame) {
        const auto e = ChaseLowestDrop(s, frame, chase_frames);
        path.resize(std::max(path.size(), static_cast<std::size_t>(frame) + 1));
        path[static_cast<std::size_t>(frame)] = e;
        return e;
      },
      chase_frames + 20000);
  std::uint32_t noise = seed * 2654435761u + 1;
  const auto copier = [&](const GameState&, std::int64_t frame) -> std::optional<InputEvent> {
    if (static_cast<std::size_t>(frame) >= path.size() || !path[static_cast<std::size_t>(frame)])
      return std::nullopt;
    InputEvent e = *path[static_cast<std::size_t>(frame)];
    noise = noise * 1664525u + 1013904223u;
    e.x += static_cast<int>((noise >> 8) % static_cast<std::uint32_t>(2 * jitter + 1)) - jitter;
    e.y += static_cast<int>((noise >> 20) % static_cast<std::uint32_t>(2 * jitter + 1)) - jitter;
    return e;
  };
  return PlayGame(seed, copier, chase_frames + 20000);
}

}  // namespace potamop::records
