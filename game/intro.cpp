#include <algorithm>

#include "game/game.h"

namespace potamop {

namespace {
constexpr std::int32_t kLogoStart = 240;  // counter when the logo animation starts
constexpr std::int32_t kLogoEnd = -200;   // below this the title menu opens
constexpr int kLogoX = 85, kLogoY = 80;   // where the logo rests, centred across the surface
constexpr int kLogoCopies = 11;
}  // namespace

ScreenPoint LogoCopyPosition(std::int32_t t, int j) {
  // Copy j stands at distance j * t from the resting point, t 256ths of a
  // turn from straight down towards the right; from t = 0 on all rest there.
  const double g = static_cast<double>(std::max<std::int64_t>(std::int64_t{j} * t, 0));
  return {static_cast<int>(kLogoX + Round(Sine256(t) * g)),
          static_cast<int>(kLogoY + Round(Cosine256(t) * g))};
}

void StartIntro(GameState& s) {
  s.JinglePending = true;
  s.ScreenState = kLogoAnimation;
  s.LogoCounter = kLogoStart;
}

void AnimateLogo(FrameContext& ctx, std::int32_t lag_count) {
  GameState& s = ctx.s;
  const std::int32_t t = s.LogoCounter;
  for (int j = 1; j <= kLogoCopies; ++j) {
    const ScreenPoint at = LogoCopyPosition(t, j);
    DrawPicture(ctx, kPicLogo, 0, at.x, at.y);
  }
  // Intended: the remainder of LagCount div 10 is dropped every frame, so
  // frames under 10 ms leave the counter where it is.
  s.LogoCounter = SaturatingAdd(t, -Div(lag_count, 10));
  // Both tests read the new value; a frame passing both ends on the title
  // cue and the jingle is not given in that intro (intended).
  if (s.LogoCounter < 0 && s.JinglePending) {
    s.SoundCue = kCueJingle;
    s.JinglePending = false;
  }
  if (s.LogoCounter < kLogoEnd) {
    s.ScreenState = kTitleMenu;
    s.LogoCounter = 0;
    s.SoundCue = kCueTitleMenu;
  }
}

void DrawTitleMenu(FrameContext& ctx) {
  DrawTitlePictures(ctx);
  DrawTitleTexts(ctx);  // on top of the rag (intended)
}

void DrawTitlePictures(FrameContext& ctx) {
  DrawPicture(ctx, kPicTitle, 0, 40, 0);
  DrawPicture(ctx, kPicRag, 0, ctx.s.RagX, ctx.s.RagY);
}

void DrawTitleTexts(FrameContext& ctx) {
  const GameState& s = ctx.s;
  TextCanvas& c = ctx.canvas;
  c.SetFontColor(clWhite);
  DrawButton(ctx, kStartButton, s.HoverPrimary);
  DrawButton(ctx, kRankingButton, s.HoverRanking);
  c.SetFontSize(12);
  c.SetBrushStyle(BrushStyle::Clear);
  TextCentred(ctx, 190, "[Alt]+[F8]でﾌﾙｽｸﾘｰﾝ切替");
  c.SetFontColor(clRed);
  TextCentred(ctx, 220, kMakerNotice);
}

}  // namespace potamop
