/*
 * Turns microsecond counts since 1970 into UTC and Japan time text, and frame counts into a play
 * length worded for the page's language.
 */
#include "ranking/views/page.h"

#include <cstdio>
#include <ctime>

#include "base/civil_days.h"

namespace potamop::ranking {

std::string IsoTime(std::int64_t micros) {
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  // Division rounds toward zero, so a part second before 1970 must step back: -1500000 gives -1,
  // then -2.
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string JapanTime(std::int64_t micros) {
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  // Shifted first, so gmtime_r's UTC fields read as Japan's clock whatever the host's time zone.
  seconds += base::kJapanOffsetSeconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d JST", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  return text;
}

std::string GameLength(std::int64_t frames, Lang lang) {
  // Sixty frames a second, the remainder dropped: 3725 frames give 62 seconds, shown as 1:02.
  const std::int64_t seconds = frames / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02lld (%lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(frames));
  return std::string(text) + std::string(TextsOf(lang).frames_after) + ")";
}

}  // namespace potamop::ranking
