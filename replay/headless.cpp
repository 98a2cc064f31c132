/*
 * Converts between calendar dates and seconds counted from the start of year 1, so a clock can add
 * elapsed time as a plain number and turn the sum back into a date.
 */
#include "replay/headless.h"

#include "base/civil_days.h"

namespace potamop::replay {

namespace {

// The game's days count from 0001-01-01.
constexpr std::int64_t kDaysBefore1970 = base::DaysFromCivil(1970, 1, 1) - base::DaysFromCivil(1, 1, 1);

}  // namespace

std::int64_t SecondsFromDateTime(const DateTime& t) {
  return (base::DaysFromCivil(t.year, t.month, t.day) + kDaysBefore1970) * 86400 + t.hour * 3600 +
         t.minute * 60 + t.second;
}

// Expects seconds of zero or more, as division rounds toward zero. A rest of 3725 gives 01:02:05.
DateTime DateTimeFromSeconds(std::int64_t seconds) {
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  const base::CivilDate date = base::CivilFromDays(days - kDaysBefore1970);
  DateTime t;
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace potamop::replay
