// The headless platform's own pieces: the scripted calendar and PNG shots.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/png_io.h"
#include "replay/headless.h"
#include "tests/support/files.h"

namespace potamop::replay {
namespace {

// Checks the calendar arithmetic of the scripted clock and the PNG files that hold shots. The
// calendar tests start a clock, advance it by milliseconds and compare six fields through one
// helper, then turn seconds into dates and back. The PNG tests paint a surface, write it, read it
// back and compare the bytes, and also try a path whose folder does not exist.
bool Same(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(ScriptedClock, AdvancesAcrossDaysMonthsAndLeapYears) {
  struct Case {
    DateTime start;
    std::int64_t advance_ms;
    DateTime expected;
  };
  // A century year is a leap year only when 400 divides it, so a day after 28 February is 1 March
  // in 1900 but the 29th in 2000. The last row adds 366 days over a stretch of 365, which lands
  // one day further on, on the 17th.
  const Case cases[] = {
      {{2000, 1, 1, 12, 0, 0}, 999, {2000, 1, 1, 12, 0, 0}},  // milliseconds below a second do not show
      {{2000, 1, 1, 12, 0, 0}, 1000, {2000, 1, 1, 12, 0, 1}},
      {{2026, 12, 31, 23, 59, 59}, 1000, {2027, 1, 1, 0, 0, 0}},
      {{2024, 2, 28, 23, 59, 59}, 1000, {2024, 2, 29, 0, 0, 0}},
      {{2023, 2, 28, 23, 59, 59}, 1000, {2023, 3, 1, 0, 0, 0}},
      {{1900, 2, 28, 12, 0, 0}, 86400000, {1900, 3, 1, 12, 0, 0}},
      {{2000, 2, 28, 12, 0, 0}, 86400000, {2000, 2, 29, 12, 0, 0}},
      {{1, 1, 1, 0, 0, 0}, 0, {1, 1, 1, 0, 0, 0}},
      {{9999, 12, 31, 23, 59, 59}, 1000, {10000, 1, 1, 0, 0, 0}},
      {{2026, 12, 16, 9, 30, 0}, 366LL * 86400000, {2027, 12, 17, 9, 30, 0}},
  };
  for (const Case& c : cases) {
    ScriptedClock clock(c.start, 7);
    clock.Advance(c.advance_ms);
    const DateTime got = clock.LocalNow();
    EXPECT_TRUE(Same(got, c.expected))
        << c.start.year << "-" << c.start.month << "-" << c.start.day << " +" << c.advance_ms << " ms gave "
        << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":" << got.minute << ":"
        << got.second;
    // The second constructor argument comes back unchanged however far the calendar was advanced.
    EXPECT_EQ(clock.MillisecondsSinceMidnightUtc(), 7u);
  }
}

TEST(ScriptedClock, DayNumbersRoundTripOverFourCenturies) {
  // 146097 days are 400 Gregorian years, after which the leap pattern repeats. The added 3723
  // seconds are 01:02:03, so the time of day must survive the round trip too.
  for (std::int64_t day = 0; day < 146097 * 2; day += 13) {
    const DateTime t = DateTimeFromSeconds(day * 86400 + 3723);
    EXPECT_EQ(SecondsFromDateTime(t), day * 86400 + 3723);
    ASSERT_GE(t.month, 1);
    ASSERT_LE(t.month, 12);
  }
  // Seconds count from the start of year 1, so 1970 begins at day 719162.
  EXPECT_EQ(SecondsFromDateTime({1970, 1, 1, 0, 0, 0}), 719162LL * 86400);
}

TEST(PngShots, RoundTripExactAndDeterministic) {
  Surface s;
  for (int y = 0; y < Surface::kHeight; ++y) {
    for (int x = 0; x < Surface::kWidth; ++x)
      s.Set(x, y,
            PixelFromRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                         static_cast<std::uint8_t>(x ^ y)));
  }
  s.Set(319, 239, 0xFFFFFFFF);  // the unused top byte is dropped
  const std::string a = ::testing::TempDir() + "replay_png_a.png";
  const std::string b = ::testing::TempDir() + "replay_png_b.png";
  for (const std::string& path : {a, b}) {
    const base::Status written = WritePng(FromSurface(s), path);
    ASSERT_TRUE(written) << written.error();
  }
  EXPECT_EQ(testing::ReadFile(a), testing::ReadFile(b));

  const auto back = ReadPng(a);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->width, 320);
  ASSERT_EQ(back->height, 240);
  EXPECT_EQ(back->rgb, FromSurface(s).rgb);
  // The pattern alone would give the last pixel a red of 319 - 256 = 63, so 0xFF shows that the
  // white pixel reached the file.
  const std::size_t last = back->rgb.size() - 3;
  EXPECT_EQ(back->rgb[last], 0xFF);
  EXPECT_EQ(back->rgb[(1 * 320 + 2) * 3 + 0], 2);  // red from x
  EXPECT_EQ(back->rgb[(1 * 320 + 2) * 3 + 1], 1);  // green from y
  EXPECT_EQ(back->rgb[(1 * 320 + 2) * 3 + 2], 3);  // blue
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(PngShots, UnwritableOrUnreadableFilesReportAnError) {
  const base::Status written = WritePng(FromSurface(Surface{}), "no/such/folder/x.png");
  EXPECT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  const auto read = ReadPng("no/such/folder/x.png");
  EXPECT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
}

}  // namespace
}  // namespace potamop::replay
