// The boards' Japanese days and weeks, the instants the test clock is set
// with, and the cursors that the board's pages carry in their addresses.
#include <gtest/gtest.h>

#include <climits>

#include "ranking/board/clock.h"
#include "ranking/board/periods.h"
#include "ranking/board/store.h"

namespace potamop::ranking {
namespace {

std::int64_t At(const char* text) {
  const auto us = ParseUtcInstant(text);
  EXPECT_TRUE(us.has_value()) << text;
  return us.value_or(0);
}

TEST(PeriodsTest, DaysAndWeeksBeginAtMidnightAndOnMondayInJapan) {
  const struct {
    const char* now;
    Period period;
    const char* start;
  } cases[] = {
      // 23:59:59 and 00:00:00 JST, on Wednesday the 16th and Thursday the 17th.
      {"2026-12-16T14:59:59Z", Period::kDay, "2026-12-15T15:00:00Z"},
      {"2026-12-16T15:00:00Z", Period::kDay, "2026-12-16T15:00:00Z"},
      {"2026-12-16T14:59:59.999999Z", Period::kDay, "2026-12-15T15:00:00Z"},
      // Midnight in UTC is 09:00 of the same Japanese day.
      {"2026-12-16T00:00:00Z", Period::kDay, "2026-12-15T15:00:00Z"},
      // Sunday 23:59:59 JST, then Monday 00:00:00 JST.
      {"2026-12-20T14:59:59Z", Period::kWeek, "2026-12-13T15:00:00Z"},
      {"2026-12-20T15:00:00Z", Period::kWeek, "2026-12-20T15:00:00Z"},
      {"2026-12-14T03:00:00Z", Period::kWeek, "2026-12-13T15:00:00Z"},
      // A leap day, its last second and the first of March.
      {"2028-02-28T15:00:00Z", Period::kDay, "2028-02-28T15:00:00Z"},
      {"2028-02-29T14:59:59Z", Period::kDay, "2028-02-28T15:00:00Z"},
      {"2028-02-29T15:00:00Z", Period::kDay, "2028-02-29T15:00:00Z"},
      // New year in Japan (a Friday) and the week that goes over it.
      {"2026-12-31T14:59:59Z", Period::kDay, "2026-12-30T15:00:00Z"},
      {"2026-12-31T15:00:00Z", Period::kDay, "2026-12-31T15:00:00Z"},
      {"2026-12-31T15:00:00Z", Period::kWeek, "2026-12-27T15:00:00Z"},
      {"2029-01-01T02:00:00Z", Period::kWeek, "2028-12-31T15:00:00Z"},
      // Before 1970, and 1970's first Japanese day, a Thursday.
      {"1969-12-31T14:59:59Z", Period::kDay, "1969-12-30T15:00:00Z"},
      {"1970-01-01T00:00:00Z", Period::kWeek, "1969-12-28T15:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeriodStart(c.period, At(c.now)), At(c.start)) << c.now << " " << PeriodName(c.period);
    // The number the board files an entry under: the same through the
    // period, one less the microsecond before it.
    const std::int64_t number = PeriodNumber(c.period, At(c.now));
    EXPECT_EQ(PeriodNumber(c.period, At(c.start)), number) << c.now;
    EXPECT_EQ(PeriodNumber(c.period, At(c.start) - 1), number - 1) << c.now;
  }
  EXPECT_EQ(PeriodNumber(Period::kDay, At("1970-01-01T00:00:00Z")), 0);
  EXPECT_EQ(PeriodNumber(Period::kWeek, At("1969-12-28T15:00:00Z")), 0);  // Monday 1969-12-29 JST
  EXPECT_EQ(PeriodStart(Period::kAll, At("2026-12-16T14:59:59Z")), INT64_MIN);
  for (const Period p : {Period::kAll, Period::kDay, Period::kWeek}) EXPECT_EQ(ParsePeriod(PeriodName(p)), p);
  EXPECT_EQ(ParsePeriod("month"), std::nullopt);
  EXPECT_EQ(ParsePeriod("Day"), std::nullopt);
}

TEST(PeriodsTest, OnlyRealUtcInstantsSetTheClock) {
  EXPECT_EQ(At("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(At("2026-12-16T14:59:59.5Z") - At("2026-12-16T14:59:59Z"), 500000);
  EXPECT_EQ(At("2000-03-01T00:00:00Z") - At("2000-02-28T00:00:00Z"), 2 * 86400LL * 1000000);
  for (const char* bad :
       {"2026-02-29T00:00:00Z", "2100-02-29T00:00:00Z", "2026-12-16T24:00:00Z", "2026-12-16T14:60:00Z",
        "2026-13-01T00:00:00Z", "2026-12-16 14:59:59Z", "2026-12-16T14:59:59", "2026-12-16T14:59:59+09:00",
        "2026-12-16T14:59:59.Z", "2026-12-16T14:59:59.1234567Z", "", "tomorrow"}) {
    EXPECT_EQ(ParseUtcInstant(bad), std::nullopt) << bad;
  }
}

TEST(PeriodsTest, CursorsComeBackAsTheyWentAndStrangeOnesAreRefused) {
  for (const PageCursor c : {PageCursor{0, 0, 0, 0}, PageCursor{INT32_MAX, INT64_MAX, INT64_MAX, 500000},
                             PageCursor{7, -5, 12, 100}}) {
    const auto back = DecodeCursor(EncodeCursor(c));
    ASSERT_TRUE(back.has_value()) << EncodeCursor(c);
    EXPECT_EQ(back->score, c.score);
    EXPECT_EQ(back->submitted_us, c.submitted_us);
    EXPECT_EQ(back->id, c.id);
    EXPECT_EQ(back->offset, c.offset);
  }
  for (const char* bad :
       {"", "1.2.3", "1.2.3.4.5", "-1.2.3.4", "2147483648.2.3.4", "1.2.3.-4", "1.2.3.4x", "1..3.4",
        "1.2.3.99999999999999999999", "1.2.3.9223372036854775807", "+1.2.3.4", " 1.2.3.4", "a.b.c.d"}) {
    EXPECT_EQ(DecodeCursor(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace potamop::ranking
