/*
 * Gives the time in microseconds since 1970 and parses UTC instants. NowMicros reads the system
 * clock, unless the environment variable held a valid instant at the first call; then it returns
 * that instant plus the time elapsed since. The parser serves that variable and accepts one fixed
 * layout, checking shape first and calendar ranges after.
 */
#include "ranking/board/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/civil_days.h"

namespace potamop::ranking {

namespace {

// Takes exactly n digits, with no sign or space; on failure out may hold a partial value.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& out) {
  if (at + n > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

struct TestClock {
  std::optional<std::int64_t> start_us;
  std::chrono::steady_clock::time_point started;
};

const TestClock& Test() {
  // Set up once, on the first call, so later changes to the variable have no effect.
  static const TestClock clock = [] {
    TestClock c;
    const char* text = std::getenv("POTAMOP_RANKING_TEST_NOW");
    if (text != nullptr && *text != '\0') {
      c.start_us = ParseUtcInstant(text);
      if (!c.start_us) std::fprintf(stderr, "POTAMOP_RANKING_TEST_NOW=%s is not an instant; ignored\n", text);
    }
    c.started = std::chrono::steady_clock::now();
    return c;
  }();
  return clock;
}

}  // namespace

std::int64_t NowMicros() {
  const TestClock& test = Test();
  if (test.start_us) {
    // The steady clock measures the elapsed time, so adjusting the system clock cannot make test
    // time jump.
    return *test.start_us + std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - test.started)
                                .count();
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::int64_t> ParseUtcInstant(std::string_view t) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test comes before the first separator is read; 20 characters is the shortest form,
  // "Z" included, which also makes t[19] readable below.
  if (!Digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !Digits(t, 5, 2, month) || t[7] != '-' ||
      !Digits(t, 8, 2, day) || t[10] != 'T' || !Digits(t, 11, 2, hour) || t[13] != ':' ||
      !Digits(t, 14, 2, minute) || t[16] != ':' || !Digits(t, 17, 2, second)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t micros = 0;
  if (t[at] == '.') {
    int digits = 0;
    for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++digits) {
      if (digits >= 6) return std::nullopt;
      micros = micros * 10 + (t[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to microseconds: ".5" becomes 500000.
    for (; digits < 6; ++digits) micros *= 10;
  }
  if (at + 1 != t.size() || t[at] != 'Z') return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int month_days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes month_days. Leap seconds (":60") are refused.
  if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1] || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = base::DaysFromCivil(year, month, day);
  return ((days * 24 + hour) * 60 + minute) * 60'000'000LL + second * 1'000'000LL + micros;
}

}  // namespace potamop::ranking
