#include <cmath>
#include <stdexcept>

#include "game/game.h"

namespace potamop {

namespace {
constexpr std::int32_t kLargestDrop = 69;  // the drop sheet's last cell covers 60..69
constexpr double kBottom = 240.0;          // surface height: a drop below it is lost

Drop& Slot(GameState& s, int n) {
  if (n < 1 || n > kDropSlots) throw std::out_of_range("drop slot out of range");
  return s.Drops[static_cast<std::size_t>(n)];
}

// Round(sqrt(Score)): widens the ranges of speed and size as the score grows.
std::int32_t ScoreRoot(std::int32_t score) {
  return static_cast<std::int32_t>(Round(std::sqrt(static_cast<double>(score))));
}
}  // namespace

void SpawnDrop(FrameContext& ctx, int n) {
  Drop& d = Slot(ctx.s, n);
  Random& random = ctx.random;
  // Six draws, always in this order.
  d.x = random(250);
  d.y = static_cast<double>(-random(50) - 50);
  const double a = random(30) / 40.0;
  const double b = random(ScoreRoot(ctx.s.Score)) / 160.0;
  d.speed = a + b + 0.1;
  const std::int32_t h = static_cast<std::int32_t>(Div(ScoreRoot(ctx.s.Score), 2));
  const std::int32_t extra = random(h);  // drawn before the Random(10)
  d.size = extra + random(10) + 1;
  if (d.size > kLargestDrop) d.size = kLargestDrop;
}

void DrawDrop(FrameContext& ctx, int n) {
  const Drop& d = Slot(ctx.s, n);
  DrawPicture(ctx, kPicDrops, static_cast<int>(Div(d.size, 10)), d.x, static_cast<int>(Round(d.y)));
}

bool AdvanceDrop(GameState& s, int n) {
  Drop& d = Slot(s, n);
  d.y += d.speed;
  return d.y > kBottom;  // exactly 240.0 has not passed yet
}

void AnimateBoardDrops(FrameContext& ctx) {
  // The board's background: slots 1..10 whatever ActiveDrops holds, with no
  // soaking, no cost and no cue. A speed of exactly 0.0 marks a slot never placed.
  for (int n = 1; n <= 10; ++n) {
    if (ctx.s.Drops[static_cast<std::size_t>(n)].speed == 0.0) SpawnDrop(ctx, n);
    DrawDrop(ctx, n);
    if (AdvanceDrop(ctx.s, n)) SpawnDrop(ctx, n);
  }
}

}  // namespace potamop
