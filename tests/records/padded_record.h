// A record no player makes, as a stranger might build it to cost a reader
// as much as the format allows: one long run of the game's own frames, kept
// from game over by a new set-up (Alt+Up) every so many frames, every frame
// padded with key presses and a pointer move that change nothing. Its check
// values and result are the game's own, so only the rules on what a record
// may hold can refuse it. For the records' tests and the reading bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/playback.h"
#include "scores/high_scores.h"

namespace potamop::records::padded {

struct Plan {
  std::uint32_t seed = 1;
  std::int64_t restart_every = 400;  // frames between two set-ups
  std::int64_t restarts = 0;         // then the limit runs out
  int keys_per_frame = 6;            // presses of a key that does nothing, from frame 2 on
};

namespace detail {

class NoText : public TextCanvas {
 public:
  int TextWidth(std::string_view) override { return 0; }
  int TextHeight() override { return 0; }
  void TextOut(Surface&, int, int, std::string_view) override {}
};

struct Machine : Display, SoundDevice {
  bool CanDraw() override { return true; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return canvas; }
  void Flip() override {}
  bool Ready() const override { return true; }
  void Play(int) override {}
  Surface surface;
  NoText canvas;
};

}  // namespace detail

// The record; its frames end at the game over after the last set-up.
inline Record Make(const Plan& plan) {
  static const ImageList pictures = LoadPictures();
  const DateTime over{2026, 12, 16, 9, 30, 0};
  auto s = std::make_unique<GameState>();
  FillDefaultScores(s->HighScores);
  s->ScreenState = kGameSetUp;
  s->RagX = -30;  // the pointer at (0, -200): out of every drop's reach
  s->RagY = -220;
  Random random;
  random.seed = plan.seed;
  Record r;
  r.start = StartState{*s, random.seed, true, 0, -200};
  detail::Machine machine;
  FixedClock clock(over);
  FrameContext ctx{*s, random, machine.surface, machine.canvas, pictures, clock, 0, true};
  QuietShell shell;
  InputWriter writer(0, -200);
  const auto send = [&](const InputEvent& e) {
    writer.Event(e);
    ApplyEvent(*s, e, shell);
  };
  InputEvent key{InputEvent::Kind::kKey}, stay{InputEvent::Kind::kMove, 0, -200}, up{InputEvent::Kind::kKey};
  key.key = 200;  // no key of the game's
  key.shift = ssShift | ssAlt | ssCtrl;
  up.key = VK_UP;
  up.shift = ssAlt;
  for (std::int64_t f = 1; f <= kMaxFrames; ++f) {
    if (f > 1) {
      send(stay);
      for (int k = 0; k < plan.keys_per_frame; ++k) send(key);
    }
    if (f % plan.restart_every == 0 && f / plan.restart_every <= plan.restarts) send(up);
    // A LagCount that changes by more than one every frame, so that each
    // frame gives its own in full.
    const std::int32_t lag = f % 2 == 0 ? 1000 : 2000;
    RunFrame(ctx, machine, machine, lag);
    writer.Frame(lag);
    const bool over_now = s->ScreenState == kPlay && s->PlayPhase == kGameOver;
    if (f % kCheckEvery == 0 || over_now) r.checks.push_back(StateCheck(*s, random.seed));
    if (over_now) {
      r.result.frames = f;
      break;
    }
  }
  r.inputs = writer.TakeBytes();
  r.result.score = s->Score;
  r.result.game_over = over;
  r.result.stamp = FormatStamp(over);
  return r;
}

}  // namespace potamop::records::padded
