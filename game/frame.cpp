#include "game/game.h"

namespace potamop {

std::int32_t RunFrame(FrameContext& ctx, Display& display, SoundDevice& sound, std::int32_t lag_count) {
  // A display that cannot draw skips the whole frame: nothing is cleared,
  // played, moved or flipped, and the pending cue waits for the next frame.
  if (!display.CanDraw()) return kCueNone;
  if (!ctx.blind) ctx.surface.Clear();
  const std::int32_t played = PlayPendingCue(ctx.s, sound);
  switch (ctx.s.ScreenState) {
    case kIntroSetUp:
      StartIntro(ctx.s);
      break;
    case kLogoAnimation:
      AnimateLogo(ctx, lag_count);
      break;
    case kRankingBoard:
      DrawRankingBoard(ctx);
      break;
    case kTitleMenu:
      DrawTitleMenu(ctx);
      break;
    case kGameSetUp:
      SetUpGame(ctx);
      break;
    case kPlay:
      PlayStep(ctx);
      DrawPlayScreen(ctx);
      break;
    default:  // any other state draws nothing but the cleared surface
      break;
  }
  // An error above leaves the frame before this point, so a half-drawn frame
  // is never shown.
  display.Flip();
  return played;
}

}  // namespace potamop
