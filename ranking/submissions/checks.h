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

// Longest reason of a report or of the operator's action, in characters.
inline constexpr std::size_t kMaxReasonChars = 500;

// A reason as the board keeps it: well-formed UTF-8, its line breaks as
// "\n" (a form sends "\r\n"), white space cut off both ends, then 1 to 500
// characters with no control character but tab and line break. nullopt
// for anything else.
std::optional<std::string> TakeReason(std::string_view text);

// Whether `pass` (a decimal integer) is the check number the game-over
// screen shows for `score`: the game's own chain, worked out by the game's
// own code.
bool PassMatches(std::int32_t score, std::string_view pass);

}  // namespace potamop::ranking
