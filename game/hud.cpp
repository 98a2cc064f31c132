#include <string>

#include "game/game.h"

namespace potamop {

namespace {
void NumberRight(FrameContext& ctx, int y, std::int32_t value) {
  if (ctx.blind) return;  // nothing but the text comes of it
  TextRightAligned(ctx, y, std::to_string(value));
}
}  // namespace

void DrawPlayScreen(FrameContext& ctx) {
  // The drops were drawn by the play step; all of this lies on top of them.
  DrawPicture(ctx, kPicRag, 0, ctx.s.RagX, ctx.s.RagY);
  DrawPicture(ctx, kPicBucket, 0, 280, 193);
  DrawHud(ctx);
  if (ctx.s.PlayPhase > kPlaying) DrawGameOverOverlay(ctx);
}

void DrawHud(FrameContext& ctx) {
  const GameState& s = ctx.s;
  TextCanvas& c = ctx.canvas;
  c.SetBrushStyle(BrushStyle::Clear);
  c.SetFontColor(clWhite);
  if (s.DebugOverlay) {
    c.SetFontSize(12);
    TextAt(ctx, 0, 0, std::to_string(ctx.measured_fps) + " " + std::to_string(s.ActiveDrops));
  }
  c.SetFontSize(18);
  NumberRight(ctx, 20, s.Score);
  NumberRight(ctx, 70, s.RagLoad);
  NumberRight(ctx, 110, s.Limit);
  c.SetFontColor(clRed);
  TextAt(ctx, 260, 0, "Score");
  c.SetFontSize(10);
  TextAt(ctx, 260, 60, "雑巾");
  TextAt(ctx, 260, 100, "限界");
}

void DrawGameOverOverlay(FrameContext& ctx) {
  const GameState& s = ctx.s;
  TextCanvas& c = ctx.canvas;
  // Its two flashing colours are drawn anew each frame, "DRIP OVER" first;
  // the products are 32-bit colour values.
  c.SetFontSize(20);
  if (s.NewRank > 0) {
    c.SetFontColor(clRed);
    TextCentred(ctx, 4, "歴代" + std::to_string(s.NewRank) + "位ﾊｲｽｺｱ");
  }
  c.SetFontColor(static_cast<std::uint32_t>(ctx.random(65535)) * 255u);
  TextCentred(ctx, 35, "DRIP OVER");
  c.SetFontColor(clAqua);
  TextAt(ctx, 80, 80, "Score " + std::to_string(s.Score));
  TextAt(ctx, 80, 120, "Pass  " + std::to_string(PassCode(s.Score)));
  c.SetFontSize(10);
  c.SetFontColor(static_cast<std::uint32_t>(ctx.random(255)) * 65535u);
  TextCentred(ctx, 160, "ScoreとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ");
  TextCentred(ctx, 180, kRankingPageAddress);
  DrawButton(ctx, kReturnButton, s.HoverPrimary);
}

void DrawButton(FrameContext& ctx, const Button& b, bool lit) {
  TextCanvas& c = ctx.canvas;
  if (lit) {
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetBrushColor(clRed);
  } else {
    c.SetBrushStyle(BrushStyle::Clear);
  }
  c.SetFontSize(b.font_size);
  if (b.centred) {
    TextCentred(ctx, b.y, b.text, b.x);
  } else {
    TextAt(ctx, b.x, b.y, b.text);
  }
}

}  // namespace potamop
