#include <algorithm>
#include <limits>

#include "game/game.h"

namespace potamop {

namespace {
constexpr std::int32_t kStartDrops = 5;
constexpr std::int32_t kStartLimit = 100;
constexpr std::int32_t kRagCapacity = 1000;    // units
constexpr std::int32_t kWringUnits = 20;       // units wrung out per frame
constexpr std::int32_t kExtraDropAfter = 500;  // units soaked beyond this bring a drop
constexpr std::int32_t kWindow = 10000;        // score window: points
constexpr std::int32_t kWindowWidth = 100;     // the window's first points

// The rag's corner over the bucket: pointer at x >= 241, y >= 191.
constexpr std::int32_t kWringX = 211, kWringY = 171;

// Soaking test at the drop's drawn position, near the 60 x 40 rag; the
// drop's top is a real and is compared as one.
bool Touches(const Drop& d, const GameState& s) {
  const std::int64_t rag_x = s.RagX, rag_y = s.RagY;
  return d.x > rag_x - 14 && d.x < rag_x + 58 && d.y + d.size > static_cast<double>(rag_y) &&
         d.y < static_cast<double>(rag_y + 40) && s.RagLoad < kRagCapacity;
}

// Round(WringBonus) as points. Mended: the bonus may grow past any 32-bit
// score, so the points are held to the 32-bit range and the add saturates.
std::int64_t BonusPoints(double bonus) {
  return std::clamp<std::int64_t>(Round(bonus), std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}
}  // namespace

void SetUpGame(FrameContext& ctx) {
  GameState& s = ctx.s;
  s.ScreenState = kPlay;
  s.PlayPhase = kPlaying;
  s.ActiveDrops = kStartDrops;
  s.Score = 0;
  s.Limit = kStartLimit;
  s.RagLoad = 0;
  // Intended: 0.0 never reaches the score; the first frame cannot wring
  // (the rag is empty) and sets the bonus to 1.0.
  s.WringBonus = 0.0;
  s.AbsorbedSinceAdd = 0;
  s.SoundCue = kCueGameStart;
  // NewRank, the rag and slots 6..100 carry over (intended).
  for (int n = 1; n <= kStartDrops; ++n) SpawnDrop(ctx, n);
}

void PlayStep(FrameContext& ctx) {
  GameState& s = ctx.s;
  if (s.PlayPhase != kPlaying) return;

  // 1. The drops in play: draw, soak, fall. The count is read once; slots
  // beyond the table are never touched.
  const std::int32_t count = std::min(s.ActiveDrops, kMaxActiveDrops);
  for (int n = 1; n <= count; ++n) {
    Drop& d = s.Drops[static_cast<std::size_t>(n)];
    DrawDrop(ctx, n);
    if (Touches(d, s)) {
      // Intended: a drop gives one more unit at size 0 before it is used up.
      d.size -= 1;
      s.RagLoad += 1;
      s.Score = SaturatingAdd(s.Score, 1);  // mended: saturates instead of wrapping
      s.AbsorbedSinceAdd = SaturatingAdd(s.AbsorbedSinceAdd, 1);
      if (s.SoundCue == kCueNone) s.SoundCue = kCueSoak;
      if (d.size < 0) {
        s.SoundCue = kCuePop;
        SpawnDrop(ctx, n);
      }
    }
    if (AdvanceDrop(s, n)) {
      // Intended: a drop of size 0 costs nothing yet still cues its sound.
      s.Limit = SaturatingAdd(s.Limit, -static_cast<std::int64_t>(d.size));
      SpawnDrop(ctx, n);
      s.SoundCue = kCueDropLost;
    }
  }

  // 2. Wringing over the bucket; any frame without it resets the bonus.
  if (s.RagX >= kWringX && s.RagY >= kWringY && s.RagLoad >= kWringUnits) {
    s.RagLoad -= kWringUnits;
    s.WringBonus = s.WringBonus + static_cast<double>(s.ActiveDrops) * 0.1;
    s.Score = SaturatingAdd(s.Score, BonusPoints(s.WringBonus));  // halves to even
    s.Limit = SaturatingAdd(s.Limit, 1);
    if (s.SoundCue != kCueDropLost) s.SoundCue = kCueWring;
  } else {
    s.WringBonus = 1.0;
  }

  // 3. An extra drop for every 500 units soaked; units beyond are not carried
  // over (intended). Mended: the count is held at the table's 100 slots.
  if (s.AbsorbedSinceAdd > kExtraDropAfter) {
    s.AbsorbedSinceAdd = 0;
    if (s.ActiveDrops < kMaxActiveDrops) {
      s.ActiveDrops += 1;
      SpawnDrop(ctx, s.ActiveDrops);
    }
  }

  // 4. The score window sets the count afresh and places no drop: slots that
  // come into play keep what they hold (intended). A frame that jumps over a
  // whole window skips its setting (intended). Mended: held at 100 slots
  // (the window alone would ask for more from a score of 960,000).
  if (Mod(s.Score, kWindow) < kWindowWidth) {
    s.ActiveDrops = static_cast<std::int32_t>(
        std::min<std::int64_t>(Div(s.Score, kWindow) + kStartDrops, kMaxActiveDrops));
  }

  // 5, 6. The limit has run out: game over in this same frame.
  if (s.Limit < 1) s.PlayPhase = kLimitRunOut;
  if (s.PlayPhase == kLimitRunOut) {
    s.PlayPhase = kGameOver;
    s.SoundCue = kCueGameOver;
    s.NewRank = InsertScore(s.HighScores, s.Score, ctx.clock);
  }
}

std::int32_t PassCode(std::int32_t score) {
  // Remainders keep the dividend's sign, so a negative score may give a
  // smaller or negative number; scores never go below 0 in play.
  return static_cast<std::int32_t>(Mod(Mod(score, kPassModulus) * kPassFactor, kPassRange) + kPassOffset);
}

}  // namespace potamop
