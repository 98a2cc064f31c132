// The board's two kinds of entry, each ranked on a board of its own. A
// proven entry's score is what re-running its game record with the game's
// own code gave, and anyone can re-run it again. A typed score was checked
// only against its Pass number, which anyone can work out from the score
// itself (potamop-pass): it says nothing about a game having been played.
#pragma once

#include <optional>
#include <string_view>

namespace potamop::ranking {

enum class Kind { kProven, kTyped };

inline Kind KindOf(bool verified) { return verified ? Kind::kProven : Kind::kTyped; }

// "proven" or "typed" (as in ?kind=); nullopt for anything else.
inline std::optional<Kind> ParseKind(std::string_view text) {
  if (text == "proven") return Kind::kProven;
  if (text == "typed") return Kind::kTyped;
  return std::nullopt;
}

inline std::string_view KindName(Kind kind) { return kind == Kind::kProven ? "proven" : "typed"; }

}  // namespace potamop::ranking
