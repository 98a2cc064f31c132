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

// "day", "week" or "all" (as in ?period=); nullopt for anything else.
std::optional<Period> ParsePeriod(std::string_view text);
std::string_view PeriodName(Period period);

}  // namespace potamop::ranking
