/*
 * Converts between calendar dates and a count of seconds, so that a clock can be moved on by plain
 * addition. Both directions go through a day number in 400-year eras of 146097 days, with years
 * counted from March so that the leap day comes last.
 */
#include "replay/headless.h"

namespace potamop::replay {

namespace {

// Days from 0001-01-01 to a civil date, and back; 400-year eras.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 0001-01-01 counts as month 10 of March-based year 0, so doy is 306 and the result 0.
  return era * 146097 + doe - 306;  // day 0 is 0001-01-01
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 306;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, or the last days of a year would fall into the next.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

}  // namespace

std::int64_t SecondsFromDateTime(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime DateTimeFromSeconds(std::int64_t seconds) {
  // Division truncates toward zero, so seconds must not be negative. 90061 is day 1 and 3661
  // seconds: 0001-01-02 01:01:01.
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  std::int64_t y = 0;
  DateTime t;
  CivilFromDays(days, y, t.month, t.day);
  t.year = static_cast<int>(y);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace potamop::replay
