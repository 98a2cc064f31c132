// What the ranking accepts from a player: a name, a score and its check
// number, each read strictly from text as it arrives in a form or JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potamop::ranking {

// Longest name in characters (code points), as shown on the board.
inline constexpr std::size_t kMaxNameChars = 20;

// A name is 1 to 20 characters of well-formed UTF-8 with no control
// characters (C0, DEL, C1). Returns false for anything else.
bool IsValidName(std::string_view name);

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
