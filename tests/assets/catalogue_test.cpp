// What the game relies on in its pictures and sounds: sizes, cells, keys,
// the shared colour table, the drop shapes, and the loudness of each sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "assets/catalogue.h"
#include "platform/surface.h"

namespace potamop {
namespace {

// Holds the embedded pictures and sounds to measured numbers. Picture tests check the raw BMP
// bytes, then walk decoded pixels through Index and Color or draw onto a Surface; sound tests
// check the WAV header, then reduce each clip to a list of loudness values and compare stretches
// of it. The sizes, positions and window numbers belong to the present artwork and recordings, so
// a changed asset needs its numbers changed here as well.
struct Rgb {
  int r, g, b;
};

// Palette entries are 0x00RRGGBB, and the shift binds before the mask. Row 0 is the top of the
// picture, although the file stores its rows bottom-up.
Rgb Color(const IndexedPicture& p, int x, int y) {
  const std::uint32_t c = p.palette[p.indices[static_cast<std::size_t>(y * p.width + x)]];
  return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)};
}

// Key tests compare indices, not colours: entries 216 to 255 are black like entry 0, so a colour
// alone does not identify an entry.
std::uint8_t Index(const IndexedPicture& p, int x, int y) {
  return p.indices[static_cast<std::size_t>(y * p.width + x)];
}

// Built byte by byte, so neither the host's byte order nor an unaligned offset such as 10 matters.
// Each byte is widened to unsigned before shifting, as a high byte moved 24 places would not fit
// an int. The caller must know that four bytes exist at the offset.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// Palette indices of the key colours, where index = r + 6g + 36b with each channel in steps of 51.
// 169 is 1 + 6*4 + 36*4, so red 51, green 204, blue 204; 180 is 36*5, pure blue; 30 is 6*5, pure
// green.
constexpr std::uint8_t kBlueKey = 180, kRagKey = 169, kLimeKey = 30, kBlackKey = 0;

TEST(Pictures, FilesAreUncompressedEightBitBmpsWithTheSharedCubePalette) {
  const int sizes[5][2] = {{119, 50}, {60, 40}, {40, 47}, {240, 100}, {150, 32}};
  const int distinct[5] = {25, 6, 10, 44, 147};
  for (int i = 0; i < kPictureCount; ++i) {
    SCOPED_TRACE(i);
    const auto file = PictureFile(i);
    const std::uint32_t w = static_cast<std::uint32_t>(sizes[i][0]),
                        h = static_cast<std::uint32_t>(sizes[i][1]);
    // BMP rows are padded to a multiple of 4 bytes: a width of 119 takes 120, 150 takes 152, and
    // 60 stays 60.
    const std::uint32_t stride = (w + 3) / 4 * 4;
    // Two headers of 14 and 40 bytes, 256 palette entries of 4 bytes, then the padded rows; for
    // the drops 1078 + 120 * 50 = 7078. It is an ASSERT because the reads below index the file
    // without checking its length.
    ASSERT_EQ(file.size(), 14u + 40 + 1024 + stride * h);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 10), 1078u);  // pixels follow the 256-entry table
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), w);
    EXPECT_EQ(Le32(file, 22), h);  // positive: bottom-up rows
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, 8);
    EXPECT_EQ(Le32(file, 30), 0u);
    EXPECT_EQ(Le32(file, 34), stride * h);

    const IndexedPicture p = DecodeBmp8(file);
    EXPECT_EQ(p.width, sizes[i][0]);
    EXPECT_EQ(p.height, sizes[i][1]);
    for (int e = 0; e < 256; ++e) {
      // Red changes fastest and blue slowest: entry 5 is 0xFF0000, entry 6 is 0x003300 and entry
      // 215 is white. The 40 entries after the cube must be 0.
      const std::uint32_t want =
          e < 216 ? static_cast<std::uint32_t>((e % 6 * 51) << 16 | (e / 6 % 6 * 51) << 8 | (e / 36 * 51))
                  : 0u;
      ASSERT_EQ(p.palette[static_cast<std::size_t>(e)], want) << "entry " << e;
    }
    // Counts the indices in use, the key among them, so two black entries would count as two.
    const std::set<std::uint8_t> used(p.indices.begin(), p.indices.end());
    EXPECT_EQ(static_cast<int>(used.size()), distinct[i]);
  }
}

TEST(Pictures, ListItemsCarryTheirCellsAndKeys) {
  const ImageList list = LoadPictures();
  ASSERT_EQ(list.Count(), kPictureCount);
  EXPECT_EQ(list.Item(kPicDrops).CellCount(), 7);
  EXPECT_EQ(list.Item(kPicDrops).CellWidth(), 17);
  EXPECT_EQ(list.Item(kPicDrops).CellHeight(), 50);
  for (int i = kPicRag; i < kPictureCount; ++i) {
    EXPECT_EQ(list.Item(i).CellCount(), 1) << i;
    EXPECT_EQ(list.Item(i).CellWidth(), list.Item(i).Width()) << i;
    EXPECT_EQ(list.Item(i).CellHeight(), list.Item(i).Height()) << i;
  }
  const bool transparent[5] = {true, true, true, false, true};
  // TColor keeps red in the low byte, so 0x00CCCC33 is red 0x33, green 0xCC, blue 0xCC, the colour
  // of kRagKey. The title is opaque, so its entry here is not compared.
  const TColor keys[5] = {clBlue, 0x00CCCC33, clLime, clBlack, clBlack};
  for (int i = 0; i < kPictureCount; ++i) {
    EXPECT_EQ(list.Item(i).Settings().transparent, transparent[i]) << i;
    if (transparent[i]) {
      EXPECT_EQ(list.Item(i).Settings().transparent_color, keys[i]) << i;
    }
  }
}

// Each drop: rows 0..height-1 hold one run of amber pixels each, thin at the
// neck and widest in the bulb, roughly centred in its cell.
TEST(Pictures, DropsHaveTheirHeightsWidthsAndAreas) {
  const IndexedPicture p = DecodeBmp8(PictureFile(kPicDrops));
  const int heights[7] = {6, 12, 17, 24, 30, 36, 50};
  const int widest[7] = {3, 4, 6, 8, 10, 12, 17};
  const int areas[7] = {12, 35, 73, 132, 197, 287, 552};
  for (int c = 0; c < 7; ++c) {
    SCOPED_TRACE(c);
    // last_row starts at -1 so that a drop beginning in row 0 passes the row check; min_left
    // starts beyond the 17 columns of a cell.
    int area = 0, max_width = 0, last_row = -1, min_left = 99, max_right = -1;
    std::vector<int> widths;
    for (int y = 0; y < 50; ++y) {
      int left = -1, right = -1, count = 0;
      for (int x = 0; x < 17; ++x) {
        if (Index(p, c * 17 + x, y) == kBlueKey) continue;
        const Rgb rgb = Color(p, c * 17 + x, y);
        EXPECT_TRUE(rgb.r >= rgb.g && rgb.g >= rgb.b && rgb.r > 0) << "not amber at " << x << "," << y;
        if (left < 0) left = x;
        right = x;
        ++count;
      }
      if (count == 0) continue;
      // The span from first to last pixel equals the count only if no key pixel lies between them.
      EXPECT_EQ(right - left + 1, count) << "gap in row " << y;
      // Empty rows were skipped above, so a hole in the drop shows here: with row 9 empty, row 10
      // finds last_row at 8.
      EXPECT_EQ(last_row, y - 1) << "rows of the drop must follow each other from row 0";
      last_row = y;
      widths.push_back(count);
      area += count;
      max_width = std::max(max_width, count);
      min_left = std::min(min_left, left);
      max_right = std::max(max_right, right);
    }
    EXPECT_EQ(last_row + 1, heights[c]);
    EXPECT_EQ(max_width, widest[c]);
    EXPECT_EQ(area, areas[c]);
    // Compares the left margin with the right one, 16 being the cell's last column. One pixel of
    // difference is allowed because an even width cannot be centred in 17 columns: a width of 4
    // leaves 6 and 7.
    EXPECT_LE(std::abs(min_left - (16 - max_right)), 1) << "off centre";
    EXPECT_LT(widths.front(), max_width) << "no neck";
    int last_widest = 0;
    for (std::size_t y = 0; y < widths.size(); ++y) {
      // Later rows overwrite earlier ones, so this ends at the lowest of the widest rows.
      if (widths[y] == max_width) last_widest = static_cast<int>(y);
    }
    EXPECT_GE(last_widest, heights[c] / 2) << "the bulb hangs below the neck";
    // Widening down to the bulb, then closing: no waist.
    const auto peak = std::max_element(widths.begin(), widths.end());
    // The peak is the first widest row and belongs to both ranges. Equal neighbours count as
    // sorted, so several rows of the same width are allowed.
    EXPECT_TRUE(std::is_sorted(widths.begin(), peak + 1));
    EXPECT_TRUE(std::is_sorted(peak, widths.end(), std::greater<int>()));
  }
  // The largest drop fills its cell from edge to edge and top to bottom.
  EXPECT_NE(Index(p, 6 * 17 + 8, 0), kBlueKey);
  EXPECT_NE(Index(p, 6 * 17 + 8, 49), kBlueKey);
}

TEST(Pictures, RagIsGreyClothKeyedOnlyAtItsFourCorners) {
  const IndexedPicture p = DecodeBmp8(PictureFile(kPicRag));
  int near_black = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool corner = (x == 0 || x == 59) && (y == 0 || y == 39);
      // Works both ways: a corner must be the key, and no other pixel may be.
      EXPECT_EQ(Index(p, x, y) == kRagKey, corner) << x << "," << y;
      if (corner) continue;
      const Rgb c = Color(p, x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b) << "not grey at " << x << "," << y;
      // Cube channels step by 51, so this counts exactly the darkest grey above black.
      near_black += c.r > 0 && c.r <= 51;
    }
  }
  EXPECT_GT(near_black, 0);
  EXPECT_LT(near_black, 20);
}

TEST(Pictures, BucketHasHandleGripRimAndTaperingBody) {
  const IndexedPicture p = DecodeBmp8(PictureFile(kPicBucket));
  auto run = [&](int y) {  // non-key extent of a row
    int left = -1, right = -1, count = 0;
    for (int x = 0; x < 40; ++x) {
      if (Index(p, x, y) == kLimeKey) continue;
      if (left < 0) left = x;
      right = x;
      ++count;
    }
    return std::array<int, 3>{left, right, count};
  };
  for (int y = 20; y <= 24; ++y) EXPECT_EQ(run(y)[2], 40) << "rim row " << y;
  // Starts at the rim's width, so the first body row may not be wider than the rim, nor a later
  // row wider than the one above it.
  int previous = 40;
  for (int y = 25; y <= 46; ++y) {
    const auto [left, right, count] = run(y);
    EXPECT_EQ(right - left + 1, count) << "body row " << y;
    EXPECT_LE(count, previous) << "body row " << y;
    EXPECT_LE(std::abs(left - (39 - right)), 1) << "body row " << y;
    previous = count;
  }
  EXPECT_EQ(run(46)[2], 32);
  // Red only in the grip at the top centre; lime inside the handle's arc.
  int grip = 0;
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Rgb c = Color(p, x, y);
      if (c.r > 0 && c.g == 0 && c.b == 0) {
        EXPECT_LE(y, 2);
        EXPECT_TRUE(x >= 14 && x <= 25) << x;
        ++grip;
      }
    }
  }
  EXPECT_GT(grip, 10);
  // Each handle row has some pixel, while the two points checked next are key: the handle is an
  // open arc, not a filled shape.
  for (int y = 0; y < 20; ++y) EXPECT_GT(run(y)[2], 0) << "handle row " << y;
  EXPECT_EQ(Index(p, 20, 10), kLimeKey);
  EXPECT_EQ(Index(p, 10, 15), kLimeKey);
}

TEST(Pictures, TitleIsAmberAndRedOverMagentaSubtitleOnBlack) {
  const IndexedPicture p = DecodeBmp8(PictureFile(kPicTitle));
  int amber = 0, red = 0, magenta = 0, white = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 240; ++x) {
      const Rgb c = Color(p, x, y);
      const bool upper = y < 78;
      // Each condition adds 0 or 1. Amber needs green above blue and red needs both at 0, so no
      // pixel counts as both, and black counts as neither.
      amber += upper && c.r >= c.g && c.g > c.b && c.g > 0;
      red += upper && c.r > 0 && c.g == 0 && c.b == 0;
      magenta += !upper && c.r == c.b && c.r > 0 && c.g == 0;
      white += !upper && c.r == 255 && c.g == 255 && c.b == 255;
    }
  }
  EXPECT_EQ(Index(p, 0, 0), kBlackKey);
  EXPECT_EQ(Index(p, 239, 99), kBlackKey);
  EXPECT_GT(amber, 2000);
  EXPECT_GT(red, 1500);
  EXPECT_GT(magenta, 300);
  EXPECT_GT(white, 300);
}

TEST(Pictures, LogoLetteringSpansColumns3To145AndRows1To29) {
  const IndexedPicture p = DecodeBmp8(PictureFile(kPicLogo));
  // Starting values outside the picture, narrowed to the bounding box of the pixels that are not
  // key.
  int left = 999, right = -1, top = 999, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 150; ++x) {
      if (Index(p, x, y) == kBlackKey) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 145);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 29);
}

// Drawn over a marker colour, keyed pixels leave the marker showing.
TEST(Pictures, KeysCutOutExactlyTheKeyedPixels) {
  const ImageList list = LoadPictures();
  // No channel of this colour is a multiple of 51, so no palette colour can be mistaken for it.
  constexpr std::uint32_t kMarker = 0x123456;
  Surface s;
  s.FillRect(0, 0, Surface::kWidth, Surface::kHeight, kMarker);
  list.Draw(s, kPicRag, 0, 10, 10);
  EXPECT_EQ(s.At(10, 10), kMarker);
  // The rag is 60 by 40, so drawn at (10, 10) its far corner lands on (69, 49).
  EXPECT_EQ(s.At(69, 49), kMarker);
  EXPECT_NE(s.At(11, 10), kMarker);
  EXPECT_NE(s.At(10, 11), kMarker);
  // 280 + 40 = 320 and 193 + 47 = 240, so the last column and row drawn are 319 and 239.
  list.Draw(s, kPicBucket, 0, 280, 193);  // in its corner
  for (int y = 193; y < 240; ++y) {
    for (int x = 280; x < 320; ++x) ASSERT_NE(s.At(x, y), 0x00FF00u) << x << "," << y;
  }
  EXPECT_NE(s.At(319, 213), kMarker);  // the rim reaches the right edge
  EXPECT_NE(s.At(300, 239), kMarker);  // the bottom row reaches the bottom edge
  s.FillRect(0, 0, Surface::kWidth, Surface::kHeight, kMarker);
  list.Draw(s, kPicLogo, 0, 85, 80);
  for (int y = 80; y < 112; ++y) {
    // Black is the logo's key, so any 0 left here would be a pixel that should have shown the
    // marker.
    for (int x = 85; x < 235; ++x) ASSERT_NE(s.At(x, y), 0u) << x << "," << y;
  }
}

// ---------------------------------------------------------------- sounds ----

// Loudness of consecutive 25 ms stretches (551 samples), dB below full
// scale; a shorter last stretch is dropped.
std::vector<double> Loudness(const SoundClip& clip) {
  std::vector<double> db;
  // Whole windows only: a clip of 1205 samples gives two values, one of 732 gives one.
  for (std::size_t at = 0; at + 551 <= clip.samples.size(); at += 551) {
    double sum = 0;
    for (std::size_t i = at; i < at + 551; ++i) sum += static_cast<double>(clip.samples[i]) * clip.samples[i];
    // The floor keeps log10 away from zero, so digital silence comes out near -120 dB instead of
    // minus infinity. Half of full amplitude gives about -6 dB.
    db.push_back(10 * std::log10(std::max(sum / 551, 1e-3) / (32768.0 * 32768.0)));
  }
  return db;
}

// Takes the windows from `from` up to but not including `to`. The range must hold at least one
// window and end within the list, since the result is dereferenced unchecked.
double Max(const std::vector<double>& v, std::size_t from, std::size_t to) {
  return *std::max_element(v.begin() + static_cast<std::ptrdiff_t>(from),
                           v.begin() + static_cast<std::ptrdiff_t>(to));
}
double Min(const std::vector<double>& v, std::size_t from, std::size_t to) {
  return *std::min_element(v.begin() + static_cast<std::ptrdiff_t>(from),
                           v.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(Sounds, FilesAreMonoSixteenBitPcmOfTheirLengths) {
  const std::size_t samples[8] = {25432, 1205, 732, 1025, 2316, 30730, 54493, 35623};
  for (int i = 0; i < kSoundCount; ++i) {
    SCOPED_TRACE(i);
    const auto f = SoundFile(i);
    ASSERT_GE(f.size(), 44u);
    // One 32-bit read covers two 16-bit fields: the format in the low half, the channel count in
    // the high half. Offset 32 is read the same way below.
    EXPECT_EQ(Le32(f, 20) & 0xFFFF, 1u);  // PCM
    EXPECT_EQ(Le32(f, 20) >> 16, 1u);     // mono
    EXPECT_EQ(Le32(f, 24), 22050u);
    // Bytes per second: 22050 samples of 2 bytes.
    EXPECT_EQ(Le32(f, 28), 44100u);
    EXPECT_EQ(Le32(f, 32), 2u | 16u << 16);  // block 2, 16 bits
    EXPECT_EQ(Le32(f, 40), samples[i] * 2);  // data bytes
    EXPECT_EQ(Le32(f, 4), f.size() - 8);     // standard RIFF size
  }
  const auto clips = LoadSounds();
  ASSERT_EQ(clips.size(), 8u);
  for (int i = 0; i < kSoundCount; ++i) {
    EXPECT_EQ(clips[static_cast<std::size_t>(i)].rate, 22050);
    EXPECT_EQ(clips[static_cast<std::size_t>(i)].samples.size(), samples[i]);
  }
}

TEST(Sounds, LoudnessFollowsEachSoundsShape) {
  const auto clips = LoadSounds();
  // A cue is not an index into the clips; SoundItem translates it. The stated return type makes
  // this a reference, so the samples are not copied.
  const auto clip = [&](std::int32_t cue) -> const SoundClip& {
    return clips[static_cast<std::size_t>(SoundItem(cue))];
  };
  std::vector<std::vector<double>> loudness;
  // Kept in the order of clips, so the same SoundItem index serves both lists.
  for (const auto& c : clips) loudness.push_back(Loudness(c));
  const auto db = [&](std::int32_t cue) -> const std::vector<double>& {
    return loudness[static_cast<std::size_t>(SoundItem(cue))];
  };

  // Title tune: quiet start, steps up to a near full-scale chord at
  // 0.40-0.50 s, settles at -15..-22 dB, silent last 25 ms.
  const auto& title = db(kCueTitleMenu);
  EXPECT_NEAR(title[0], -22, 3);
  EXPECT_LT(Max(title, 0, 4), Max(title, 4, 8));
  EXPECT_LT(Max(title, 4, 8), Max(title, 8, 12));
  // Window n starts at n * 25 ms, so 16 to 19 cover 0.40 to 0.50 s.
  EXPECT_GT(Max(title, 16, 20), -4);
  EXPECT_GE(Min(title, 21, 44), -23.5);
  EXPECT_LE(Max(title, 21, 44), -14);
  const auto& t = clip(kCueTitleMenu).samples;
  // Read from the samples because the loudness windows stop short of the end: 25432 samples make
  // 46 windows and leave 86 over.
  EXPECT_TRUE(std::all_of(t.end() - 551, t.end(), [](std::int16_t s) { return s == 0; }));

  // "Ji": one loud, saturated burst.
  for (double v : db(kCueSoak)) EXPECT_NEAR(v, -5, 1.5);
  const auto& ji = clip(kCueSoak).samples;
  EXPECT_GT(std::count_if(ji.begin(), ji.end(), [](std::int16_t s) { return s == 32767 || s <= -32767; }),
            50);

  // Pop: about -8 dB falling (the part after the first 25 ms is quieter).
  EXPECT_NEAR(db(kCuePop)[0], -8.5, 2);
  double tail = 0;
  const auto& pop = clip(kCuePop).samples;
  // The pop has one full window; its remaining 181 samples are too few for another, so they are
  // averaged here over their own number.
  for (std::size_t i = 551; i < pop.size(); ++i) tail += static_cast<double>(pop[i]) * pop[i];
  const double tail_db = 10 * std::log10(tail / static_cast<double>(pop.size() - 551) / (32768.0 * 32768.0));
  EXPECT_NEAR(tail_db, -14, 2);

  // "Cho": loud throughout.
  for (double v : db(kCueWring)) EXPECT_NEAR(v, -5.5, 1.5);

  // "Uwa!": rising from about -6 dB to about -2 dB by 75 ms.
  const auto& uwa = db(kCueDropLost);
  EXPECT_NEAR(uwa[0], -6, 1.5);
  EXPECT_NEAR(uwa[3], -2, 1.5);
  EXPECT_TRUE(std::is_sorted(uwa.begin(), uwa.end()));

  // Jingle: phrases peaking at -3..-4 dB, a dip around 0.33-0.43 s, a fade.
  const auto& jingle = db(kCueJingle);
  EXPECT_NEAR(Max(jingle, 0, 13), -3.5, 1);
  EXPECT_NEAR(Max(jingle, 17, jingle.size()), -3.5, 1);
  // Windows 14 to 16 must be quiet but, by the next line, not silent.
  EXPECT_LT(Max(jingle, 14, 17), -20);
  EXPECT_GT(Min(jingle, 14, 17), -32);
  EXPECT_LT(jingle.back(), -20);

  // "Saa.": a quiet lead-in, loud bursts with dips near 0.6 and 1.4 s,
  // fading to silence.
  const auto& saa = db(kCueGameStart);
  for (std::size_t w = 0; w < 5; ++w) EXPECT_TRUE(saa[w] >= -36.5 && saa[w] <= -28.5) << w;
  EXPECT_NEAR(Max(saa, 8, 22), -5, 1.5);
  EXPECT_NEAR(Max(saa, 26, 54), -5, 1.5);
  EXPECT_NEAR(Max(saa, 58, 80), -5, 1.5);
  // The dip is measured against the burst before it, at least 5 dB below its peak, not against a
  // fixed level.
  EXPECT_LT(Min(saa, 22, 26), Max(saa, 8, 22) - 5);   // near 0.6 s
  EXPECT_LT(Min(saa, 54, 58), Max(saa, 26, 54) - 5);  // near 1.4 s
  EXPECT_LT(saa.back(), -50);

  // Game over: up to -12 dB within 50 ms, loud with brief dips, then a
  // steady fade over the last 0.4 s to about -34 dB.
  const auto& over = db(kCueGameOver);
  EXPECT_GE(over[1], -13);
  EXPECT_NEAR(Max(over, 2, 48), -5.5, 1.5);
  EXPECT_LT(Min(over, 2, 48), -15);
  EXPECT_NEAR(over.back(), -34, 3);
  // Compares each of the last 15 windows with the one before it, so the fade may neither rise nor
  // stay level.
  for (std::size_t w = over.size() - 15; w < over.size(); ++w) EXPECT_LT(over[w], over[w - 1]) << w;
}

}  // namespace
}  // namespace potamop
