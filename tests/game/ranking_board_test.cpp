// The ranking board's draw list: heading, ten rows with their colours and
// alignment, and the RETURN button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "scores/high_scores.h"
#include "tests/support/fakes.h"

namespace potamop {
namespace {

using testing::FakeClock;
using testing::RecordingCanvas;
using testing::TextCall;

// Draws the board on a recording canvas and compares the text calls, whose fixed order the tests
// use as an index. Calls 0 and 1 are the heading's shadow and the heading, row n owns calls 3n - 1
// (place), 3n (score) and 3n + 1 (stamp), and RETURN comes last as call 32. Board holds the state,
// generator and fakes; a test adjusts the state first, then calls Draw and reads the canvas.
const std::string kHeading = "歴代ランキングベスト１０";

struct Board {
  GameState s;
  Random random;
  Surface surface;
  RecordingCanvas canvas;
  ImageList images;
  FakeClock clock;  // 2026-12-16 09:30

  Board() {
    random.seed = 12345;
    FillDefaultScores(s.HighScores);
  }
  FrameContext Context() { return FrameContext{s, random, surface, canvas, images, clock}; }

  // The generator as it stands once this frame's drops have drawn theirs.
  Random AfterDrops() {
    // The drops run on copies and scratch objects, so the board's own state and generator stand
    // still and a later Draw starts from the same point.
    GameState copy = s;
    Random r = random;
    Surface scratch;
    RecordingCanvas unused;
    FakeClock unused_clock;
    FrameContext ctx{copy, r, scratch, unused, images, unused_clock};
    AnimateBoardDrops(ctx);
    return r;
  }

  void Draw() {
    FrameContext ctx = Context();
    DrawRankingBoard(ctx);
  }
};

TEST(RankingBoard, DrawsHeadingRowsAndReturnInOrderWithTwoRandomDraws) {
  Board b;
  // Must come before Draw, which moves the board's own generator on. The two colours below are
  // taken in the board's order, as each call changes what the next one returns.
  Random expected = b.AfterDrops();
  const auto heading_colour = static_cast<TColor>(expected(16777215));
  const auto return_colour = static_cast<TColor>(expected(65535));
  b.Draw();

  std::vector<std::string> texts;
  for (const auto& c : b.canvas.calls) texts.push_back(c.text);
  std::vector<std::string> want = {kHeading, kHeading};
  for (int n = 1; n <= 10; ++n) {
    want.push_back(std::to_string(n) + ".");
    want.push_back(std::to_string((11 - n) * 1000));
    want.push_back("00/01/01 00:00");
  }
  want.push_back("RETURN");
  ASSERT_EQ(texts, want);
  EXPECT_EQ(b.random, expected) << "two draws after the drops', heading first";

  const auto& calls = b.canvas.calls;
  // Each of the 12 characters counts as half the font's pixel height, full-width ones too. The
  // halving is an integer division, so it has to come before the multiplication to give the same
  // pixel.
  const int heading_w = 12 * (FontPixels(16) / 2);
  const TextCall& shadow = calls[0];
  EXPECT_EQ(shadow.color, clBlue);
  EXPECT_EQ(shadow.x, 161 - heading_w / 2);
  EXPECT_EQ(shadow.y, 6);
  EXPECT_EQ(shadow.points, 16);
  EXPECT_EQ(shadow.brush, BrushStyle::Clear);
  const TextCall& heading = calls[1];
  EXPECT_EQ(heading.color, heading_colour);
  EXPECT_EQ(heading.x, 160 - heading_w / 2);
  EXPECT_EQ(heading.y, 5);

  const TextCall& ret = calls.back();
  EXPECT_EQ(ret.color, return_colour);
  EXPECT_EQ(ret.points, 16);
  EXPECT_EQ(ret.brush, BrushStyle::Clear);
  EXPECT_EQ(ret.x, 160 - 6 * (FontPixels(16) / 2) / 2);
  EXPECT_EQ(ret.y, 210);
  EXPECT_EQ(b.clock.reads, 10) << "today's date is read anew for every row";
}

TEST(RankingBoard, RowsAreRightAlignedWithTheStampBeside) {
  Board b;
  // Between the right edges at 100 and 170 lie 70 pixels; ten digits do not fit and run out to the
  // left, as the right edge stays fixed.
  b.s.HighScores.Scores[3] = 2147483647;  // wider than 70 pixels
  b.s.HighScores.Scores[4] = -25;
  b.Draw();
  for (int n = 1; n <= 10; ++n) {
    const TextCall& place = b.canvas.calls[static_cast<std::size_t>(3 * n - 1)];
    const TextCall& score = b.canvas.calls[static_cast<std::size_t>(3 * n)];
    const TextCall& stamp = b.canvas.calls[static_cast<std::size_t>(3 * n + 1)];
    const int half14 = FontPixels(14) / 2;
    // Left edge plus text width gives the right edge, which must not move between "1." and "10.";
    // size() counts bytes, which equals characters for these ASCII texts.
    EXPECT_EQ(place.x + static_cast<int>(place.text.size()) * half14, 100) << n;
    EXPECT_EQ(score.x + static_cast<int>(score.text.size()) * half14, 170) << n;
    EXPECT_EQ(place.y, 15 * n + 20);
    EXPECT_EQ(score.y, 15 * n + 20);
    EXPECT_EQ(place.points, 14);
    EXPECT_EQ(score.points, 14);
    EXPECT_EQ(stamp.x, 180);
    EXPECT_EQ(stamp.y, 15 * n + 24);
    EXPECT_EQ(stamp.points, 10);
  }
  EXPECT_EQ(b.canvas.calls[9].text, "2147483647");
  EXPECT_LT(b.canvas.calls[9].x, 100 - 2 * (FontPixels(14) / 2)) << "reaches over the place number";
  EXPECT_EQ(b.canvas.calls[12].text, "-25");
}

// The first 8 bytes of a stamp are compared with the clock's date as yy/mm/dd, here 26/12/16, so a
// time or undecodable bytes after them do not matter.
TEST(RankingBoard, MarksTodaysRowsRedAndTheNewRankAqua) {
  const struct {
    std::string stamp;
    TColor colour;
  } rows[] = {
      {"26/12/16 09:30", clRed},
      {"26/12/16", clRed},
      {"26/12/16 09:30", clAqua},  // the new rank: aqua wins over red
      {"26/12/1", clWhite},        // shorter than 8 never matches
      {"", clWhite},
      {"26/12/15 23:59", clWhite},
      {"00/01/01 00:00", clWhite},
      {"16/12/26 09:30", clWhite},
      {"26/12/16\x83\x7c\xff", clRed},  // bytes compared before decoding
      {"26/12/16 00:00", clRed},
  };
  Board b;
  // Ranks count from 1 and the rows array from 0, so NewRank 3 below marks rows[2].
  for (int n = 1; n <= 10; ++n) b.s.HighScores.Stamps[n] = rows[n - 1].stamp;
  b.s.NewRank = 3;
  b.Draw();
  for (int n = 1; n <= 10; ++n) {
    for (int k = -1; k <= 1; ++k) {
      EXPECT_EQ(b.canvas.calls[static_cast<std::size_t>(3 * n + k)].color, rows[n - 1].colour) << "row " << n;
    }
  }
  // A Shift-JIS stamp shows decoded, a bad byte as U+FFFD.
  EXPECT_EQ(b.canvas.calls[28].text, "26/12/16ポ\xef\xbf\xbd");
}

// The default stamps of 00/01/01 do not match the clock's date, so unmarked rows are white; a
// NewRank of 0 names no row.
TEST(RankingBoard, NewRankTenMarksTheLastRowAndZeroNone) {
  for (int rank : {0, 10}) {
    Board b;
    b.s.NewRank = rank;
    b.Draw();
    for (int n = 1; n <= 10; ++n) {
      EXPECT_EQ(b.canvas.calls[static_cast<std::size_t>(3 * n)].color, n == rank ? clAqua : clWhite)
          << "rank " << rank << " row " << n;
    }
  }
}

TEST(RankingBoard, ReturnSitsOnARedCellUnderThePointer) {
  Board b;
  b.s.HoverPrimary = true;
  b.Draw();
  const TextCall& ret = b.canvas.calls.back();
  ASSERT_EQ(ret.text, "RETURN");
  EXPECT_EQ(ret.brush, BrushStyle::Solid);
  EXPECT_EQ(ret.brush_color, clRed);
  // The recorded brush shows only what was asked for; this pixel at the text's top left corner
  // shows that the cell reached the surface too.
  EXPECT_EQ(b.surface.At(ret.x, ret.y), PixelFromColor(clRed));
  EXPECT_EQ(b.canvas.calls[0].brush, BrushStyle::Clear) << "the heading has no background";
}

}  // namespace
}  // namespace potamop
