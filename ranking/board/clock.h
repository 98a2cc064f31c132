// The server's clock: the time a submission is dated with and the one that
// decides which day and week the boards show. Tests set it with the
// environment variable POTAMOP_RANKING_TEST_NOW (an instant such as
// 2026-12-16T14:59:59Z): the clock then starts at that instant when first
// read and runs on from there at the real rate. Meant for tests only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace potamop::ranking {

// Microseconds since 1970-01-01 UTC.
std::int64_t NowMicros();

// YYYY-MM-DDTHH:MM:SS[.ffffff]Z as microseconds since 1970-01-01 UTC;
// nullopt unless it is exactly that form and a real date.
std::optional<std::int64_t> ParseUtcInstant(std::string_view text);

}  // namespace potamop::ranking
