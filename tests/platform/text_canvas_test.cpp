/*
 * Draws text onto an in-memory Surface and judges the canvas by the pixels it leaves. A test
 * floods the surface with a marker colour, calls TextOut, and lets Changed collect the pixels that
 * no longer hold the marker; these are compared with the ink colour, the box colour, the measured
 * cell or another drawing. The canvas keeps its font size, colours and brush between calls, so
 * they are set before measuring or drawing. Further tests compare canvases that load their
 * typeface late with one that has it from the start, and check the glyph coverage and the error
 * raised without fonts.
 */
#include "platform/text_canvas.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_font_canvas.h"

namespace potamop {
namespace {

// Must differ from kInkPixel and kBoxPixel, or Changed would overlook pixels that were drawn.
constexpr std::uint32_t kMarker = 0x00123456;
// A TColor keeps red in its low byte, a surface pixel in its high one: 0x336699 has red 0x99,
// green 0x66 and blue 0x33, which gives the pixel 0x996633.
constexpr TColor kInk = 0x336699;  // drawn as 0x996633
constexpr std::uint32_t kInkPixel = 0x996633;
constexpr TColor kBox = 0x0000FF;  // red
constexpr std::uint32_t kBoxPixel = 0xFF0000;

Surface MarkedSurface() {
  Surface s;
  s.FillRect(0, 0, Surface::kWidth, Surface::kHeight, kMarker);
  return s;
}

// Pixels that differ from the marker, as (x, y) -> pixel.
std::map<std::pair<int, int>, std::uint32_t> Changed(const Surface& s) {
  // Comparing two of these maps checks positions and colours at once, so equal maps mean equal
  // pictures.
  std::map<std::pair<int, int>, std::uint32_t> out;
  for (int y = 0; y < Surface::kHeight; ++y)
    for (int x = 0; x < Surface::kWidth; ++x)
      if (s.At(x, y) != kMarker) out[{x, y}] = s.At(x, y);
  return out;
}

class TextCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No font size is set here, so a test chooses its own. The Clear brush leaves the cell
    // unfilled until a test switches to Solid.
    canvas_ = MakeFontCanvas();
    canvas_->SetFontColor(kInk);
    canvas_->SetBrushStyle(BrushStyle::Clear);
    canvas_->SetBrushColor(kBox);
  }
  std::unique_ptr<TextCanvas> canvas_;
};

TEST_F(TextCanvasTest, CellHeightFollowsTheFontSize) {
  // The height is points times 96 / 72, rounded: 10 gives 13.33 and so 13, 14 gives 18.67 and so
  // 19, 20 gives 26.67 and so 27.
  for (auto [points, pixels] : {std::pair{10, 13}, {12, 16}, {14, 19}, {16, 21}, {18, 24}, {20, 27}}) {
    canvas_->SetFontSize(points);
    EXPECT_EQ(canvas_->TextHeight(), pixels) << "size " << points;
  }
}

TEST_F(TextCanvasTest, OddFontSizesStillDraw) {
  for (int points : {-40, 0, 1, 200}) {
    canvas_->SetFontSize(points);
    EXPECT_GT(canvas_->TextHeight(), 0) << points;
    Surface s = MarkedSurface();
    canvas_->TextOut(s, 5, 5, "W歴");
    EXPECT_GE(canvas_->TextWidth("W歴"), 0);
  }
}

TEST_F(TextCanvasTest, WidthsArePlausibleAndAddUp) {
  canvas_->SetFontSize(18);
  const int start = canvas_->TextWidth("START");
  // The bounds for size 12 further down are two thirds of these: 66 becomes 44, and 82 becomes 54.
  EXPECT_GE(start, 66);
  EXPECT_LE(start, 82);
  canvas_->SetFontSize(12);
  EXPECT_GE(canvas_->TextWidth("START"), 44);
  EXPECT_LE(canvas_->TextWidth("START"), 54);
  canvas_->SetFontSize(16);
  // Twelve characters in full squares of 21 px would take 252, so the floor leaves room for
  // narrower kana.
  EXPECT_GT(canvas_->TextWidth("歴代ランキングベスト１０"), 190);
  EXPECT_EQ(canvas_->TextWidth(""), 0);
  // Holds only if no kerning is applied across the cut between "N" and "K".
  EXPECT_EQ(canvas_->TextWidth("RAN") + canvas_->TextWidth("KING"), canvas_->TextWidth("RANKING"));
  // A proportional face: "i" is narrower than "W".
  EXPECT_LT(canvas_->TextWidth("iiii"), canvas_->TextWidth("WWWW"));
}

TEST_F(TextCanvasTest, TextIsDrawnInTheFontColourInsideItsCell) {
  canvas_->SetFontSize(18);
  Surface s = MarkedSurface();
  canvas_->TextOut(s, 30, 40, "START");
  const auto changed = Changed(s);
  EXPECT_GT(changed.size(), 100u);
  const int w = canvas_->TextWidth("START"), h = canvas_->TextHeight();
  for (const auto& [xy, pixel] : changed) {
    // An exact match leaves no room for smoothed edges, whose pixels would mix the ink with the
    // marker.
    EXPECT_EQ(pixel, kInkPixel);
    // The last "T" may overhang its advance by a pixel.
    EXPECT_TRUE(xy.first >= 30 && xy.first <= 30 + w && xy.second >= 40 && xy.second < 40 + h)
        << xy.first << "," << xy.second;
  }
}

TEST_F(TextCanvasTest, SolidBrushFillsExactlyTheCellFirst) {
  for (int points : {10, 16, 18}) {
    canvas_->SetFontSize(points);
    canvas_->SetBrushStyle(BrushStyle::Solid);
    Surface s = MarkedSurface();
    canvas_->TextOut(s, 50, 150, "RETURN");
    const int w = canvas_->TextWidth("RETURN"), h = canvas_->TextHeight();
    int box = 0, ink = 0;
    for (const auto& [xy, pixel] : Changed(s)) {
      ASSERT_TRUE(xy.first >= 50 && xy.first < 50 + w && xy.second >= 150 && xy.second < 150 + h);
      box += pixel == kBoxPixel;
      ink += pixel == kInkPixel;
    }
    // The changed pixels were asserted to lie in the cell and each position occurs once, so this
    // sum means that no cell pixel kept the marker or took a third colour.
    EXPECT_EQ(box + ink, w * h) << "size " << points;
    EXPECT_GT(ink, 20);
  }
}

TEST_F(TextCanvasTest, DescendersReachBelowTheCellButNotTheBox) {
  canvas_->SetFontSize(10);  // 13 px, where "g", "y", "[" hang a pixel lower
  canvas_->SetBrushStyle(BrushStyle::Solid);
  Surface s = MarkedSurface();
  canvas_->TextOut(s, 20, 20, "gy[|");
  const int h = canvas_->TextHeight();
  bool below = false;
  for (const auto& [xy, pixel] : Changed(s)) {
    // With h = 13 the cell covers rows 20 to 32. From row 33 on only ink may appear, since the
    // brush fills the cell alone.
    if (xy.second >= 20 + h) {
      below = true;
      EXPECT_EQ(pixel, kInkPixel);
    }
  }
  EXPECT_TRUE(below);
}

TEST_F(TextCanvasTest, PiecesDrawnAtTheirWidthsMatchTheWholeText) {
  // TextWidth must agree with where TextOut puts the following glyphs.
  canvas_->SetFontSize(12);
  const std::string pieces[] = {"Score", "と", "Pass", "をﾒﾓ", "して", "ｲﾝﾀｰﾈｯﾄ", " 1234"};
  Surface whole = MarkedSurface(), parts = MarkedSurface();
  std::string text;
  int x = 3;
  for (const std::string& piece : pieces) {
    text += piece;
    canvas_->TextOut(parts, x, 30, piece);
    // The next piece starts where this one's measured width ends, so an error of one pixel in
    // TextWidth would shift the pieces after it.
    x += canvas_->TextWidth(piece);
  }
  canvas_->TextOut(whole, 3, 30, text);
  EXPECT_EQ(Changed(whole), Changed(parts));
  EXPECT_EQ(canvas_->TextWidth(text), x - 3);
}

TEST_F(TextCanvasTest, ClipsToTheSurfaceAtAnyPosition) {
  // What lands on the surface is the picture drawn in the open, shifted.
  canvas_->SetFontSize(20);
  canvas_->SetBrushStyle(BrushStyle::Solid);
  const std::string text = "歴代1位ﾊｲｽｺｱ gy";
  Surface open = MarkedSurface();
  // The picture must fit whole at (60, 100): a pixel cut off here would be missing from the
  // expected pictures below.
  canvas_->TextOut(open, 60, 100, text);
  const auto reference = Changed(open);
  const int positions[][2] = {{-5, -3},     {-100, 230},       {300, 225},   {200, -20},
                              {-1000, 0},   {0, -1000},        {INT_MAX, 0}, {INT_MIN, INT_MIN},
                              {0, INT_MAX}, {INT_MIN + 5, 50}, {319, 239},   {-250, 213}};
  for (const auto& pos : positions) {
    Surface s = MarkedSurface();
    canvas_->TextOut(s, pos[0], pos[1], text);
    std::map<std::pair<int, int>, std::uint32_t> want;
    for (const auto& [xy, pixel] : reference) {
      // Computed in long because INT_MAX plus an offset does not fit an int. For position -100 a
      // reference pixel at x = 170 is expected at 170 - 60 - 100 = 10.
      const long x = static_cast<long>(xy.first) - 60 + pos[0],
                 y = static_cast<long>(xy.second) - 100 + pos[1];
      if (x >= 0 && y >= 0 && x < Surface::kWidth && y < Surface::kHeight) want[{int(x), int(y)}] = pixel;
    }
    EXPECT_EQ(Changed(s), want) << "at " << pos[0] << "," << pos[1];
  }
}

TEST_F(TextCanvasTest, BadUtf8DrawsReplacementsAndNeverCrashes) {
  canvas_->SetFontSize(12);
  canvas_->SetBrushStyle(BrushStyle::Solid);
  const int fffd = canvas_->TextWidth("\xEF\xBF\xBD");
  const int a = canvas_->TextWidth("a");
  struct Case {
    std::string text;
    int replacements;
  };
  // Broken input costs one replacement per byte: the cut sequence E3 81 gives 2, the encoded
  // surrogate ED A0 80 gives 3. The NUL needs its explicit length, since a string made from the
  // bare literal would be empty.
  const Case cases[] = {
      {"\xff", 1},
      {"a\xc0\x80", 2},
      {"\xed\xa0\x80", 3},
      {"\xe3\x81", 2},
      {"\xf4\x90\x80\x80", 4},
      {"\x80\x80", 2},
      {std::string("\0", 1), 1},  // a character the face lacks: its box
  };
  for (const Case& c : cases) {
    const int letters = c.text[0] == 'a' ? 1 : 0;
    EXPECT_EQ(canvas_->TextWidth(c.text), c.replacements * fffd + letters * a);
    Surface s = MarkedSurface();
    canvas_->TextOut(s, 10, 10, c.text);
  }
  // Long texts run off the surface.
  Surface s = MarkedSurface();
  // The brush is Solid and row 5 lies inside the 16 px cell, so the pixel at the right edge must
  // be box or ink.
  canvas_->TextOut(s, 0, 0, std::string(20000, 'W'));
  EXPECT_EQ(s.At(Surface::kWidth - 1, 5) == kMarker, false);
}

TEST(DeferredTextCanvas, DrawsAndMeasuresAsTheCanvasMadeWithItsTypeface) {
  // Loaded by the first text measured, by the first drawn, or on request
  // after its settings were made: the same face, hinting and cells.
  const auto eager = MakeFontCanvas();
  const auto measured = MakeDeferredFontCanvas();
  const auto drawn = MakeDeferredFontCanvas();
  const auto loaded = MakeDeferredFontCanvas();
  // The size is set while no typeface is loaded yet, so the setter has to work without one.
  loaded->SetFontSize(18);
  loaded->LoadTypeface();
  EXPECT_EQ(measured->TextWidth("START"), eager->TextWidth("START"));
  Surface first = MarkedSurface(), reference = MarkedSurface();
  drawn->TextOut(first, 4, 4, "歴代1位 gy");
  eager->TextOut(reference, 4, 4, "歴代1位 gy");
  EXPECT_EQ(Changed(first), Changed(reference));
  for (int points : {9, 12, 18}) {
    for (TextCanvas* c :
         std::initializer_list<TextCanvas*>{eager.get(), measured.get(), drawn.get(), loaded.get()}) {
      c->SetFontSize(points);
      c->SetFontColor(kInk);
      c->SetBrushStyle(BrushStyle::Solid);
      c->SetBrushColor(kBox);
    }
    const std::string text = "ScoreとPass ﾒﾓ RETURN";
    Surface want = MarkedSurface();
    eager->TextOut(want, 10, 100, text);
    for (TextCanvas* c : std::initializer_list<TextCanvas*>{measured.get(), drawn.get(), loaded.get()}) {
      Surface got = MarkedSurface();
      c->TextOut(got, 10, 100, text);
      EXPECT_EQ(Changed(got), Changed(want)) << "size " << points;
      EXPECT_EQ(c->TextWidth(text), eager->TextWidth(text));
      EXPECT_EQ(c->TextHeight(), eager->TextHeight());
    }
  }
}

TEST(FontFace, HasEveryGlyphTheGameShows) {
  std::string katakana;  // U+FF61..U+FF9F, the half-width forms
  // Encodes each code point as three UTF-8 bytes: U+FF61 becomes EF BD A1.
  for (char32_t cp = 0xFF61; cp <= 0xFF9F; ++cp) {
    katakana += static_cast<char>(0xE0 | (cp >> 12));
    katakana += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    katakana += static_cast<char>(0x80 | (cp & 0x3F));
  }
  const std::string texts[] = {
      katakana,
      "歴代ランキングベスト１０",
      "歴代10位ﾊｲｽｺｱ DRIP OVER Score Pass  12345 RETURN START RANKING",
      "ScoreとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ",
      "雑巾 限界 [Alt]+[F8]でﾌﾙｽｸﾘｰﾝ切替 (C) ポタモップ 0123456789 -/:.",
      "ファイルが見つかりません 不正なファイル名です オープンしたファイルが多すぎます",
      "ファイルへのアクセスが拒否されました I/O エラー 入力値が数値ではありません",
  };
  for (const std::string& text : texts) EXPECT_TRUE(MissingGlyphs(text).empty()) << text;
  // The check itself sees a missing glyph.
  EXPECT_EQ(MissingGlyphs("a\x01"), std::vector<char32_t>{1});
  const FontFace face = FindFontFace();
  EXPECT_EQ(face.family, "Monapo");
}

TEST(FontFace, NoJapaneseGothicNamesThePackageToInstall) {
  // Made at once, the canvas fails; deferred, its lookup does, and then
  // again its first text rather than drawing in some other face.
  const auto names_package = [](const FontError& e) {
    return std::string(e.what()).find("fonts-monapo") != std::string::npos;
  };
  // Runs in a child process, so the emptied font configuration does not reach the other tests.
  // Exit code 3 means the error named the package, 2 that it did not, and 1 that nothing was
  // thrown.
  EXPECT_EXIT(
      {
        FcConfigSetCurrent(FcConfigCreate());  // a font configuration without fonts
        try {
          MakeFontCanvas();
        } catch (const FontError& e) {
          std::exit(names_package(e) ? 3 : 2);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        FcConfigSetCurrent(FcConfigCreate());
        const auto canvas = MakeDeferredFontCanvas();
        int failures = 0;
        try {
          canvas->LoadTypeface();
        } catch (const FontError& e) {
          failures += names_package(e);
        }
        try {
          // The failed LoadTypeface must not leave the canvas looking loaded, so measuring has to
          // throw again; only two such errors give exit code 3.
          canvas->TextWidth("START");
        } catch (const FontError& e) {
          failures += names_package(e);
        }
        std::exit(failures == 2 ? 3 : 2);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace potamop
