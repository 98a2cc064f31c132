// What play draws over its rules: the rag, the bucket, the numbers with their
// labels, the debug line and the game-over overlay.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/game/game_fixture.h"

namespace potamop::testing {
namespace {

using Placed = std::tuple<std::string, int, int, int, TColor>;  // text, x, y, points, colour

std::vector<Placed> Texts(const RecordingCanvas& canvas) {
  std::vector<Placed> out;
  for (const auto& c : canvas.calls) out.emplace_back(c.text, c.x, c.y, c.points, c.color);
  return out;
}

class HudTest : public GameTest {
 protected:
  void SetUp() override {
    s.ScreenState = kPlay;
    s.RagX = 10;
    s.RagY = 20;
    s.Score = 12345;
    s.RagLoad = 7;
    s.Limit = -5;
    s.ActiveDrops = 5;
  }
};

TEST_F(HudTest, NumbersEndAtTheRightEdgeUnderRedLabels) {
  DrawPlayScreen(ctx);
  // Size 18 advances 12 px a character, size 10 advances 6.
  const std::vector<Placed> expected = {
      {"12345", 260, 20, 18, clWhite}, {"7", 308, 70, 18, clWhite},  {"-5", 296, 110, 18, clWhite},
      {"Score", 260, 0, 18, clRed},    {"雑巾", 260, 60, 10, clRed}, {"限界", 260, 100, 10, clRed},
  };
  EXPECT_EQ(Texts(canvas()), expected);
  for (const auto& c : canvas().calls) EXPECT_EQ(c.brush, BrushStyle::Clear);
  EXPECT_EQ(surface().At(10, 20), kPixRag);
  EXPECT_EQ(surface().At(280, 193), kPixBucket);
  EXPECT_EQ(surface().At(319, 239), kPixBucket);
  EXPECT_EQ(random.seed, 0u);  // no overlay, no colours drawn
}

TEST_F(HudTest, DebugLineShowsRateAndDropCount) {
  s.DebugOverlay = true;
  ctx.measured_fps = 60;
  DrawPlayScreen(ctx);
  ASSERT_FALSE(canvas().calls.empty());
  EXPECT_EQ(Texts(canvas()).front(), (Placed{"60 5", 0, 0, 12, clWhite}));
}

TEST_F(HudTest, OverlayLinesColoursAndRankLine) {
  const TColor banner = 0x62425B;  // Random(65535) = 25253, times 255
  const TColor flash = 0x48FFB7;   // Random(255) = 73, times 65535
  for (std::int32_t rank : {0, 3}) {
    canvas().calls.clear();
    random.seed = 12345;
    s.PlayPhase = kGameOver;
    s.Score = 20000;
    s.NewRank = rank;
    DrawPlayScreen(ctx);
    std::vector<Placed> texts = Texts(canvas());
    ASSERT_GE(texts.size(), 6u);
    texts.erase(texts.begin(), texts.begin() + 6);  // the HUD
    std::vector<Placed> expected;
    if (rank > 0) expected.push_back({"歴代3位ﾊｲｽｺｱ", 102, 4, 20, clRed});  // 9 x 13 px
    const std::vector<Placed> rest = {
        {"DRIP OVER", 102, 35, 20, banner},
        {"Score 20000", 80, 80, 20, clAqua},
        {"Pass  99356", 80, 120, 20, clAqua},
        {"ScoreとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ", 55, 160, 10, flash},
        {kRankingPageAddress, 55, 180, 10, flash},
        {"RETURN", 130, 210, 16, flash},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(texts, expected) << "rank " << rank;
    Random after{12345};
    after(1);
    after(1);
    EXPECT_EQ(random, after);
  }
}

TEST_F(HudTest, ReturnSitsOnARedBoxWhileHovered) {
  s.PlayPhase = kGameOver;
  for (bool hover : {true, false}) {
    surface().Clear();
    canvas().calls.clear();
    s.HoverPrimary = hover;
    DrawPlayScreen(ctx);
    const TextCall* ret = canvas().Find("RETURN");
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->brush, hover ? BrushStyle::Solid : BrushStyle::Clear);
    EXPECT_EQ(surface().At(130, 210), hover ? PixelFromColor(clRed) : 0u);
    EXPECT_EQ(surface().At(189, 230), hover ? PixelFromColor(clRed) : 0u);  // 60 x 21 cell
    for (const auto& c : canvas().calls) {
      if (c.text != "RETURN") {
        EXPECT_EQ(c.brush, BrushStyle::Clear) << c.text;
      }
    }
  }
}

// A label moved without its zone (or the other way round) is caught here:
// the middle of each drawn label lights its button, and the zone ends
// before the next button begins.
using ButtonTest = GameTest;

TEST_F(ButtonTest, TheMiddleOfEachDrawnLabelLightsItsButton) {
  for (const Button* b : {&kStartButton, &kRankingButton, &kReturnButton}) {
    canvas().calls.clear();
    DrawButton(ctx, *b, false);
    ASSERT_EQ(canvas().calls.size(), 1u);
    const TextCall& drawn = canvas().calls[0];
    EXPECT_EQ(drawn.text, b->text);
    const int mid_x = drawn.x + canvas().TextWidth(drawn.text) / 2;
    const int mid_y = drawn.y + canvas().TextHeight() / 2;
    EXPECT_TRUE(b->Lights(mid_x, mid_y)) << b->text << " at " << mid_x << "," << mid_y;
    EXPECT_FALSE(b->Lights(mid_x, 0)) << b->text;
  }
  EXPECT_FALSE(kStartButton.Lights(kRankingButton.x + 1, 160));
  EXPECT_FALSE(kRankingButton.Lights(kStartButton.x, 160));
}

}  // namespace
}  // namespace potamop::testing
