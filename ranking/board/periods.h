// The boards' periods, on Japan time (UTC+9, no summer time): today from
// 00:00 JST of the current Japanese day, this week from Monday 00:00 JST,
// and all time.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "base/civil_days.h"

namespace potamop::ranking {

enum class Period { kAll, kDay, kWeek };

// The first microsecond (since 1970-01-01 UTC) of the period that holds
// `now_us`; for all time, the lowest value there is.
std::int64_t PeriodStart(Period period, std::int64_t now_us);

// The number of the period that holds `now_us`, as the board files its
// entries by: for a day, the days since 1970-01-01 JST; for a week, the
// weeks since Monday 1969-12-29 JST; 0 for all time. Earlier instants count
// back below 0.
std::int64_t PeriodNumber(Period period, std::int64_t now_us);

// "day", "week" or "all" (as in ?period=); nullopt for anything else.
std::optional<Period> ParsePeriod(std::string_view text);
std::string_view PeriodName(Period period);

}  // namespace potamop::ranking
