// Every fixed text of the game, drawn with the game's own typeface, keeps its
// ink inside the room the layout gives it: between its neighbours and on the
// surface. A change of font (or of how glyphs are rendered) that makes a
// text run over, like a "Score" label cut at the right edge, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/game.h"
#include "platform/text_canvas.h"

namespace potamop {
namespace {

struct Box {
  int left, top, right, bottom;  // inclusive pixels
};

enum class Align { Left, Centred, Right };

struct FixedText {
  const char* where;
  std::string text;
  int size;  // points
  Align align;
  int x, y;  // as the game places it: left end, centre or right end; top
  Box room;
};

// The ink of `text` at `size` as the game would place it, measured on a
// surface of its own so that nothing is clipped. Returns false when no ink.
bool InkBox(TextCanvas& canvas, const FixedText& t, Box& ink) {
  constexpr int kMargin = 4;  // room for ink left of or above the cell
  canvas.SetFontSize(t.size);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontColor(clWhite);
  const int w = canvas.TextWidth(t.text);
  const int left = t.align == Align::Left ? t.x : t.align == Align::Centred ? t.x - w / 2 : t.x - w;
  Surface s;
  s.Clear();
  canvas.TextOut(s, kMargin, kMargin, t.text);
  Box b{Surface::kWidth, Surface::kHeight, -1, -1};
  for (int y = 0; y < Surface::kHeight; ++y) {
    for (int x = 0; x < Surface::kWidth; ++x) {
      if (s.At(x, y) == 0) continue;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
  }
  if (b.right < 0) return false;
  EXPECT_TRUE(b.left > 0 && b.top > 0 && b.right < Surface::kWidth - 1 && b.bottom < Surface::kHeight - 1)
      << "measuring \"" << t.text << "\" clipped it";
  ink = {b.left - kMargin + left, b.top - kMargin + t.y, b.right - kMargin + left, b.bottom - kMargin + t.y};
  return true;
}

TEST(TextRoom, EveryFixedTextKeepsItsInkInsideItsRoom) {
  constexpr int R = Surface::kWidth - 1, B = Surface::kHeight - 1;
  const FixedText texts[] = {
      // Title menu: the buttons side by side, two centred lines below.
      {"title",
       std::string(kStartButton.text),
       kStartButton.font_size,
       Align::Left,
       kStartButton.x,
       kStartButton.y,
       {0, 150, kRankingButton.x - 1, 173}},
      {"title",
       std::string(kRankingButton.text),
       kRankingButton.font_size,
       Align::Left,
       kRankingButton.x,
       kRankingButton.y,
       {kRankingButton.x, 150, R, 173}},
      {"title", "[Alt]+[F8]でﾌﾙｽｸﾘｰﾝ切替", 12, Align::Centred, 160, 190, {0, 190, R, 219}},
      {"title", kMakerNotice, 12, Align::Centred, 160, 220, {0, 220, R, B}},
      // Play: the labels in the 60 px right of x = 260, each in its cell.
      {"play", "Score", 18, Align::Left, 260, 0, {260, 0, R, 23}},
      {"play", "雑巾", 10, Align::Left, 260, 60, {260, 60, R, 72}},
      {"play", "限界", 10, Align::Left, 260, 100, {260, 100, R, 112}},
      // Game over: each line above the next; the widest rank and numbers.
      {"game over", "歴代10位ﾊｲｽｺｱ", 20, Align::Centred, 160, 4, {0, 4, R, 34}},
      {"game over", "DRIP OVER", 20, Align::Centred, 160, 35, {0, 35, R, 79}},
      {"game over", "Score 99999", 20, Align::Left, 80, 80, {80, 80, R, 119}},
      {"game over", "Pass  99995", 20, Align::Left, 80, 120, {80, 120, R, 159}},
      {"game over",
       "ScoreとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ",
       10,
       Align::Centred,
       160,
       160,
       {0, 160, R, 179}},
      {"game over", kRankingPageAddress, 10, Align::Centred, 160, 180, {0, 180, R, 199}},
      // RETURN inside the zone where the pointer lights it.
      {"game over, board",
       std::string(kReturnButton.text),
       kReturnButton.font_size,
       Align::Centred,
       kReturnButton.x,
       kReturnButton.y,
       {111, 210, 239, B}},
      // Ranking board: the heading (and its shadow) above the first row;
      // place, score and stamp columns side by side.
      {"board", "歴代ランキングベスト１０", 16, Align::Centred, 161, 6, {0, 0, R, 34}},
      {"board", "10.", 14, Align::Right, 100, 170, {0, 170, 99, 188}},
      {"board", "99999", 14, Align::Right, 170, 170, {101, 170, 169, 188}},
      {"board", "26/12/31 23:59", 10, Align::Left, 180, 174, {180, 174, R, 186}},
  };
  std::unique_ptr<TextCanvas> canvas = MakeFontCanvas();
  for (const FixedText& t : texts) {
    SCOPED_TRACE(testing::Message() << t.where << ": \"" << t.text << "\" at size " << t.size);
    Box ink{};
    ASSERT_TRUE(InkBox(*canvas, t, ink)) << "no ink at all";
    EXPECT_GE(ink.left, t.room.left);
    EXPECT_GE(ink.top, t.room.top);
    EXPECT_LE(ink.right, t.room.right);
    EXPECT_LE(ink.bottom, t.room.bottom);
  }
}

}  // namespace
}  // namespace potamop
