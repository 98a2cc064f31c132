// The ranking board (screen state 2): the ten places over falling drops,
// today's entries in red, the last game's entry in aqua, and RETURN.
#include <string>
#include <string_view>

#include "game/game.h"
#include "platform/sjis.h"
#include "scores/high_scores.h"

namespace potamop {

namespace {

constexpr std::string_view kHeading = "歴代ランキングベスト１０";

// A stamp's first bytes hold far more than the 140 pixels right of x = 180
// can show, so only they are converted, and only when they change: a stamp
// of any length costs a board frame no more than a short one.
constexpr std::size_t kShownStampBytes = 512;

const std::string& ShownStamp(int place, const std::string& stamp) {
  struct Converted {
    std::string bytes;  // the stamp's first bytes
    std::string text;   // as UTF-8
    bool valid = false;
  };
  thread_local Converted cache[kPlaces + 1];
  const std::string_view head = std::string_view(stamp).substr(0, kShownStampBytes);
  Converted& c = cache[place];
  if (!c.valid || c.bytes != head) {
    c.bytes.assign(head);
    c.text = ShiftJisToUtf8(c.bytes);
    c.valid = true;
  }
  return c.text;
}

}  // namespace

void DrawRankingBoard(FrameContext& ctx) {
  GameState& s = ctx.s;
  TextCanvas& canvas = ctx.canvas;
  const HighScoreTable& table = s.HighScores;

  AnimateBoardDrops(ctx);
  DrawPicture(ctx, kPicRag, 0, s.RagX, s.RagY);

  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontSize(16);
  // The blue copy first, one pixel right and down, shows as the shadow.
  canvas.SetFontColor(clBlue);
  TextCentred(ctx, 6, kHeading, 161);
  canvas.SetFontColor(static_cast<TColor>(ctx.random(16777215)));
  TextCentred(ctx, 5, kHeading);

  for (int n = 1; n <= kPlaces; ++n) {
    canvas.SetFontSize(14);
    canvas.SetFontColor(clWhite);
    // Today's date is read anew for every row, so a change of date shows at once.
    const std::string today = FormatStamp(ctx.clock.LocalNow()).substr(0, 8);
    const std::string& stamp = table.Stamps[n];
    if (stamp.size() >= 8 && stamp.compare(0, 8, today) == 0) canvas.SetFontColor(clRed);
    if (n == s.NewRank) canvas.SetFontColor(clAqua);
    const int y = 15 * n + 20;
    TextRightAligned(ctx, y, std::to_string(n) + ".", 100);
    // Not clipped: a wide score reaches left over the place number.
    TextRightAligned(ctx, y, std::to_string(table.Scores[n]), 170);
    canvas.SetFontSize(10);
    // Stamps are Shift-JIS bytes from the file; bad bytes show as U+FFFD.
    TextAt(ctx, 180, 15 * n + 24, ShownStamp(n, stamp));
  }

  canvas.SetFontColor(static_cast<TColor>(ctx.random(65535)));
  DrawButton(ctx, kReturnButton, s.HoverPrimary);
}

}  // namespace potamop
