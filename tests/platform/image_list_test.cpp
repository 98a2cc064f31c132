/*
 * Checks the path from BMP bytes to pixels on a surface: decoding into palette indices, cutting a
 * picture into numbered cells, and drawing a cell with clipping and an optional key colour. Inputs
 * are built in memory, so each test knows which index lies at each position. Drawing tests start
 * from a surface filled with one marker colour, then count the changed pixels or compare the whole
 * surface with a plain pixel-by-pixel drawing. Damaged BMP data must end in a std::runtime_error
 * or, where the damage is random, may also give a picture of consistent size.
 */
#include "platform/image_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace potamop {
namespace {

// Must differ from every colour the tests draw, or CountNot would miss drawn pixels. The grey
// palette cannot produce it, since its three colour bytes differ.
constexpr std::uint32_t kMarker = 0x00123456;  // what the surface held before a draw

// A hand-made 8-bit BMP: `rows` lists palette indices from the top row down.
std::vector<std::uint8_t> MakeBmp(int width, const std::vector<std::vector<std::uint8_t>>& rows,
                                  const std::vector<std::uint32_t>& palette_rgb, bool file_header,
                                  bool top_down) {
  const int height = static_cast<int>(rows.size());
  // BMP rows are padded to a multiple of four bytes: width 3 gives stride 4, width 5 gives 8.
  const int stride = (width + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  // BMP numbers are little-endian, so the low byte goes first; u32 relies on the same order for
  // its two halves.
  auto u16 = [&](unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Pixels follow the 14-byte file header, the 40-byte info header and 256 palette entries of four
  // bytes, at offset 1078. The offset counts from the start of the file header, so it is written
  // only when that header is present.
  const std::uint32_t pixels_at = 14 + 40 + 256 * 4;
  if (file_header) {
    out.push_back('B');
    out.push_back('M');
    u32(pixels_at + static_cast<std::uint32_t>(stride * height));
    u32(0);
    u32(pixels_at);
  }
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  // A negative height is how a BMP says that its rows are stored from the top down.
  u32(static_cast<std::uint32_t>(top_down ? -height : height));
  u16(1);
  u16(8);
  u32(0);
  u32(static_cast<std::uint32_t>(stride * height));
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t rgb = i < static_cast<int>(palette_rgb.size()) ? palette_rgb[i] : 0;
    out.push_back(static_cast<std::uint8_t>(rgb));        // blue
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));   // green
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));  // red
    out.push_back(0);
  }
  for (int r = 0; r < height; ++r) {
    // Bottom-up files store the last row first: with two rows, r = 0 takes rows[1]. The caller's
    // rows stay in top-down order either way.
    const auto& row = rows[static_cast<std::size_t>(top_down ? r : height - 1 - r)];
    // Padding is 0xEE rather than zero, so that a decoder taking it for pixels yields an index
    // that stands out.
    for (int x = 0; x < stride; ++x) out.push_back(x < width ? row[static_cast<std::size_t>(x)] : 0xEE);
  }
  return out;
}

// A picture whose index at (x, y) is `f(x, y)`, with palette entry i = grey-ish pixel 0x010101 * i
// except where overridden.
IndexedPicture MakePicture(int w, int h, auto f) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.indices.push_back(static_cast<std::uint8_t>(f(x, y)));
  for (int i = 0; i < 256; ++i)
    p.palette[static_cast<std::size_t>(i)] = 0x00010101u * static_cast<std::uint32_t>(i);
  return p;
}

Surface MarkedSurface() {
  Surface s;
  s.FillRect(0, 0, Surface::kWidth, Surface::kHeight, kMarker);
  return s;
}

int CountNot(const Surface& s, std::uint32_t value) {
  int n = 0;
  for (int i = 0; i < Surface::kWidth * Surface::kHeight; ++i) n += s.Pixels()[i] != value;
  return n;
}

// The reference drawing: pixel by pixel, as the rules say.
void ReferenceDraw(Surface& s, const PictureItem& item, int cell, int x, int y) {
  // Returning here also keeps the divisions below from using zero columns, which a cell wider than
  // the picture would give.
  if (cell < 0 || cell >= item.CellCount()) return;
  const PictureSettings& st = item.Settings();
  // One gap is added to the width because the last column needs none after it: 8 pixels with
  // 2-pixel cells and 1-pixel gaps give (8 + 1) / (2 + 1) = 3 columns.
  const int columns = (item.Width() + st.skip_width) / (item.CellWidth() + st.skip_width);
  const int sx = (cell % columns) * (item.CellWidth() + st.skip_width);
  const int sy = (cell / columns) * (item.CellHeight() + st.skip_height);
  const IndexedPicture& p = item.Picture();
  for (int r = 0; r < item.CellHeight(); ++r) {
    for (int c = 0; c < item.CellWidth(); ++c) {
      // The sums are made in long because x = INT_MAX plus a column would overflow an int; this
      // needs a long wider than int.
      const long dx = static_cast<long>(x) + c, dy = static_cast<long>(y) + r;
      if (dx < 0 || dy < 0 || dx >= Surface::kWidth || dy >= Surface::kHeight) continue;
      const std::uint32_t px = p.palette[p.indices[static_cast<std::size_t>((sy + r) * p.width + sx + c)]];
      // The key is compared as a colour after the palette lookup, so every index that shares the
      // key's colour is skipped.
      if (st.transparent && px == PixelFromColor(st.transparent_color)) continue;
      s.Set(static_cast<int>(dx), static_cast<int>(dy), px);
    }
  }
}

TEST(DecodeBmp8, ReadsEveryLayout) {
  const std::vector<std::vector<std::uint8_t>> rows = {{1, 2, 3}, {4, 5, 6}};  // stride 4: padded
  const std::vector<std::uint32_t> palette = {0x000000, 0x112233, 0x445566};
  for (bool header : {false, true}) {
    for (bool top_down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "file header " << header << ", top-down " << top_down);
      const IndexedPicture p = DecodeBmp8(MakeBmp(3, rows, palette, header, top_down));
      EXPECT_EQ(p.width, 3);
      EXPECT_EQ(p.height, 2);
      // All four layouts must give the same top-down order, with the padding byte of each row
      // dropped.
      EXPECT_EQ(p.indices, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(p.palette[1], 0x112233u);
      EXPECT_EQ(p.palette[2], 0x445566u);
      EXPECT_EQ(p.palette[255], 0u);
    }
  }
}

TEST(DecodeBmp8, RejectsOtherFormatsAndDamage) {
  const std::vector<std::uint8_t> good =
      MakeBmp(5, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {0, 0xFF}, true, false);
  struct Case {
    const char* name;
    std::size_t at;  // byte to patch (file header included)
    std::vector<std::uint8_t> value;
  };
  // Offsets count from the start of the file, and values are little-endian: the colour count
  // becomes 0x0201 = 513, above 256, and the pixel offset 0x1000 = 4096, past the 1094 bytes of
  // the good file. A height of INT_MIN has no positive counterpart in an int.
  const std::vector<Case> cases = {
      {"core header", 14, {12, 0, 0, 0}},
      {"4 bits", 28, {4, 0}},
      {"24 bits", 28, {24, 0}},
      {"RLE", 30, {1, 0, 0, 0}},
      {"two planes", 26, {2, 0}},
      {"zero width", 18, {0, 0, 0, 0}},
      {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"zero height", 22, {0, 0, 0, 0}},
      {"height INT_MIN", 22, {0, 0, 0, 0x80}},
      {"huge width", 18, {0, 0, 0, 0x40}},
      {"too many colours", 46, {0x01, 0x02, 0, 0}},
      {"pixels beyond the end", 10, {0x00, 0x10, 0, 0}},
      {"header size beyond the end", 14, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bad = good;
    std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<long>(c.at));
    EXPECT_THROW(DecodeBmp8(bad), std::runtime_error);
  }
  // Every truncation, with and without the file header.
  const std::vector<std::uint8_t> bare(good.begin() + 14, good.end());
  // The last stored row ends in three padding bytes, so this also requires an error when only
  // padding is missing.
  for (const auto* bytes : {&good, &bare}) {
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      EXPECT_THROW(DecodeBmp8(std::span(bytes->data(), n)), std::runtime_error) << "length " << n;
    }
  }
}

TEST(DecodeBmp8, SurvivesRandomDamage) {
  const std::vector<std::uint8_t> good =
      MakeBmp(7, {{1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}}, {0, 0xFF}, true, true);
  // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good;
    // Damage the headers mostly; the pixel bytes cannot go wrong.
    for (int k = 0; k < 3; ++k) bytes[rng() % 60] = static_cast<std::uint8_t>(rng());
    // About half the rounds also cut the data to a random shorter length, possibly to nothing.
    bytes.resize(rng() % 2 ? bytes.size() : rng() % bytes.size());
    // Rejection and acceptance are both fine here; another exception type or a mismatched size
    // fails the test.
    try {
      const IndexedPicture p = DecodeBmp8(bytes);
      EXPECT_EQ(p.indices.size(), static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    } catch (const std::runtime_error&) {
    }
  }
}

// A 7-cell sheet of 2 x 3 cells; cell i is filled with palette index 10 + i.
PictureItem SevenCells() {
  PictureSettings st;
  st.pattern_width = 2;
  st.pattern_height = 3;
  // Two columns share each index, so cell 3 covers x = 6 and 7 and holds index 13, drawn as
  // 0x0D0D0D.
  return PictureItem(MakePicture(14, 3, [](int x, int) { return 10 + x / 2; }), st);
}

TEST(PictureItem, DrawsTheNumberedCellOrNothing) {
  const PictureItem sheet = SevenCells();
  ASSERT_EQ(sheet.CellCount(), 7);
  struct Case {
    int cell;
    int drawn_pixels;
    std::uint32_t colour;
  };
  for (const Case& c :
       {Case{-1, 0, 0}, Case{0, 6, 0x0A0A0A}, Case{6, 6, 0x101010}, Case{7, 0, 0}, Case{INT_MIN, 0, 0}}) {
    SCOPED_TRACE(c.cell);
    Surface s = MarkedSurface();
    sheet.Draw(s, c.cell, 5, 4);
    EXPECT_EQ(CountNot(s, kMarker), c.drawn_pixels);
    if (c.drawn_pixels > 0) {
      // These are the opposite corners of a 2 x 3 cell placed at (5, 4): its last pixel is (5 + 1,
      // 4 + 2).
      EXPECT_EQ(s.At(5, 4), c.colour);
      EXPECT_EQ(s.At(6, 6), c.colour);
    }
  }
}

TEST(PictureItem, CutsGridsWithSkipsRowByRow) {
  // 8 x 5 picture, 2 x 2 cells with one-pixel gaps: 3 columns, 2 rows; the
  // last column of pixels lies beyond the last whole cell.
  PictureSettings st;
  st.pattern_width = 2;
  st.pattern_height = 2;
  st.skip_width = 1;
  st.skip_height = 1;
  // Each pixel has its own index, so reading from a wrong place in the picture changes the result.
  const PictureItem grid(MakePicture(8, 5, [](int x, int y) { return y * 8 + x; }), st);
  EXPECT_EQ(grid.CellCount(), 6);
  for (int cell = -1; cell <= 6; ++cell) {
    Surface s = MarkedSurface(), want = MarkedSurface();
    grid.Draw(s, cell, 1, 1);
    ReferenceDraw(want, grid, cell, 1, 1);
    EXPECT_EQ(std::memcmp(s.Pixels(), want.Pixels(), sizeof(std::uint32_t) * 320 * 240), 0)
        << "cell " << cell;
  }
  // Cell 4 = row 1, column 1, starting at picture pixel (3, 3).
  Surface s = MarkedSurface();
  grid.Draw(s, 4, 0, 0);
  // A fixed value checks the cell's position without ReferenceDraw, which might share a mistake
  // with the code under test: index 27 gives 0x1B1B1B.
  EXPECT_EQ(s.At(0, 0), 0x010101u * (3 * 8 + 3));
}

TEST(PictureItem, WholePictureItemsHaveOneCell) {
  const auto pic = [] { return MakePicture(6, 4, [](int x, int y) { return x + y; }); };
  PictureSettings zero;  // pattern 0 x 0 stands for the picture's size
  PictureSettings exact;
  exact.pattern_width = 6;
  exact.pattern_height = 4;
  PictureSettings wider;  // a cell larger than the picture cuts no cells
  wider.pattern_width = 7;
  for (const PictureSettings& st : {zero, exact}) {
    const PictureItem item(pic(), st);
    EXPECT_EQ(item.CellCount(), 1);
    EXPECT_EQ(item.CellWidth(), 6);
    EXPECT_EQ(item.CellHeight(), 4);
    Surface s = MarkedSurface();
    // Cell 1 is one past the end. It is drawn first, while the surface is still untouched, so that
    // any stray pixel shows in the count.
    item.Draw(s, 1, 0, 0);
    EXPECT_EQ(CountNot(s, kMarker), 0);
    item.Draw(s, 0, 0, 0);
    EXPECT_EQ(CountNot(s, kMarker), 24);
  }
  EXPECT_EQ(PictureItem(pic(), wider).CellCount(), 0);
}

TEST(PictureItem, KeySkipsItsColourOnlyWhenTransparent) {
  // Index 1 is the key colour, index 2 another entry of the same colour, 3 not.
  IndexedPicture pic = MakePicture(4, 1, [](int x, int) { return x; });
  pic.palette[1] = 0x0000FF;
  pic.palette[2] = 0x0000FF;
  pic.palette[3] = 0xFFFFFE;
  PictureSettings st;
  st.transparent_color = clBlue;
  for (bool transparent : {true, false}) {
    st.transparent = transparent;
    const PictureItem item(pic, st);
    Surface s = MarkedSurface();
    item.Draw(s, 0, 0, 0);
    // Both entries of the key colour must behave alike: marker left in place when transparent,
    // blue drawn when not.
    const std::uint32_t keyed = transparent ? kMarker : 0x0000FFu;
    EXPECT_EQ(s.At(0, 0), 0u);
    EXPECT_EQ(s.At(1, 0), keyed);
    EXPECT_EQ(s.At(2, 0), keyed);
    EXPECT_EQ(s.At(3, 0), 0xFFFFFEu);
  }
}

TEST(PictureItem, ClipsAtEveryEdgeLikeThePixelByPixelDrawing) {
  // Long runs (over 127 pixels) of drawn and keyed pixels, and short ones.
  PictureSettings st;
  st.transparent = true;
  st.transparent_color = 0x050505;  // palette index 5
  const PictureItem wide(MakePicture(300, 7,
                                     [](int x, int y) {
                                       // Columns 0 to 139 are drawn and 140 to 279 keyed; in the
                                       // last 20, one pixel in three is keyed, shifting from row
                                       // to row.
                                       if (x < 140) return 9;
                                       if (x < 280) return 5;
                                       return (x + y) % 3 == 0 ? 5 : 7;
                                     }),
                         st);
  const PictureItem sheet = SevenCells();
  // The positions put pictures across each edge, just outside it, and at the int limits. At x =
  // -150 the left edge cuts through the long keyed run of the wide picture; at -299 only its last
  // column remains.
  const int positions[][2] = {{0, 0},       {-1, -1},     {-150, 3},    {-299, 233},  {200, 236},
                              {319, 239},   {320, 0},     {0, 240},     {-300, 0},    {0, -7},
                              {INT_MAX, 5}, {5, INT_MAX}, {INT_MIN, 5}, {5, INT_MIN}, {INT_MAX, INT_MIN},
                              {-13, -2},    {318, -2}};
  for (const PictureItem* item : {&wide, &sheet}) {
    for (const auto& pos : positions) {
      for (int cell : {0, item->CellCount() - 1}) {
        Surface s = MarkedSurface(), want = MarkedSurface();
        item->Draw(s, cell, pos[0], pos[1]);
        ReferenceDraw(want, *item, cell, pos[0], pos[1]);
        // Comparing the whole surface also catches pixels written outside the clipped area, such
        // as a run that wraps into the next row.
        EXPECT_EQ(std::memcmp(s.Pixels(), want.Pixels(), sizeof(std::uint32_t) * 320 * 240), 0)
            << "at " << pos[0] << "," << pos[1] << " cell " << cell;
      }
    }
  }
}

TEST(ImageList, DrawIgnoresItemsOutOfRange) {
  ImageList list;
  list.Add(SevenCells());
  Surface s = MarkedSurface();
  list.Draw(s, -1, 0, 0, 0);
  // With one item in the list, index 1 is the first one out of range.
  list.Draw(s, 1, 0, 0, 0);
  EXPECT_EQ(CountNot(s, kMarker), 0);
  // The item number comes before the cell number: this is cell 3 of item 0.
  list.Draw(s, 0, 3, 0, 0);
  EXPECT_EQ(s.At(0, 0), 0x0D0D0Du);
}

}  // namespace
}  // namespace potamop
