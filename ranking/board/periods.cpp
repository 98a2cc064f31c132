#include "ranking/board/periods.h"

namespace potamop::ranking {

namespace {

constexpr std::int64_t kDayUs = 86400LL * 1000000;

// Rounds towards minus infinity, so that times before 1970 fall on their
// own day too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days of Japan's calendar counted from 1970-01-01 JST, a Thursday; its
// weeks from the Monday before it.
std::int64_t JapanDay(std::int64_t now_us) { return FloorDiv(now_us + base::kJapanOffsetUs, kDayUs); }
std::int64_t JapanWeek(std::int64_t day) { return FloorDiv(day + 3, 7); }

}  // namespace

std::int64_t PeriodStart(Period period, std::int64_t now_us) {
  if (period == Period::kAll) return std::numeric_limits<std::int64_t>::min();
  std::int64_t day = JapanDay(now_us);
  if (period == Period::kWeek) day = JapanWeek(day) * 7 - 3;
  return day * kDayUs - base::kJapanOffsetUs;
}

std::int64_t PeriodNumber(Period period, std::int64_t now_us) {
  switch (period) {
    case Period::kDay:
      return JapanDay(now_us);
    case Period::kWeek:
      return JapanWeek(JapanDay(now_us));
    case Period::kAll:
      break;
  }
  return 0;
}

std::optional<Period> ParsePeriod(std::string_view text) {
  if (text == "all") return Period::kAll;
  if (text == "day") return Period::kDay;
  if (text == "week") return Period::kWeek;
  return std::nullopt;
}

std::string_view PeriodName(Period period) {
  switch (period) {
    case Period::kDay:
      return "day";
    case Period::kWeek:
      return "week";
    case Period::kAll:
      break;
  }
  return "all";
}

}  // namespace potamop::ranking
