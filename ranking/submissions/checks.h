// What the ranking accepts from a player: a score and its check number
// (names: ranking/board/names.h), each read strictly from text as it arrives in a form or JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ranking/board/names.h"  // names: IsValidName, TakeName

namespace potamop::ranking {

// A score: decimal digits only (leading zeros allowed, no sign or spaces),
// 0 to 2147483647.
std::optional<std::int32_t> ParseScore(std::string_view text);

// Whether `pass` is a decimal integer (an optional minus, then digits).
bool IsDecimalInteger(std::string_view pass);

// Whether `pass` (a decimal integer) is the check number the game-over
// screen shows for `score`: the game's own chain, worked out by the game's
// own code.
bool PassMatches(std::int32_t score, std::string_view pass);

}  // namespace potamop::ranking
