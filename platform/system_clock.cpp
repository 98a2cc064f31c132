/*
 * Reads the system clock as local calendar fields or as milliseconds into the UTC day.
 */
#include "platform/system_clock.h"

#include <ctime>

namespace potamop {

DateTime SystemClock::LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::uint32_t SystemClock::MillisecondsSinceMidnightUtc() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The remainder keeps the result under 86,400,000, well within 32 bits.
  const auto seconds = static_cast<std::uint32_t>(ts.tv_sec % 86400);
  return seconds * 1000u + static_cast<std::uint32_t>(ts.tv_nsec / 1000000);
}

}  // namespace potamop
