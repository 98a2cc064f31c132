#include "ranking/submissions/checks.h"

#include "game/game.h"

namespace potamop::ranking {

std::optional<std::int32_t> ParseScore(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

bool IsDecimalInteger(std::string_view pass) {
  if (!pass.empty() && pass.front() == '-') pass.remove_prefix(1);
  if (pass.empty()) return false;
  for (const char c : pass) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool PassMatches(std::int32_t score, std::string_view pass) {
  if (!IsDecimalInteger(pass)) return false;
  const bool negative = pass.front() == '-';
  if (negative) pass.remove_prefix(1);
  while (pass.size() > 1 && pass.front() == '0') pass.remove_prefix(1);
  // Anything longer than ten digits cannot be a 32-bit check number.
  if (pass.size() > 10) return false;
  std::int64_t value = 0;
  for (const char c : pass) value = value * 10 + (c - '0');
  if (negative) value = -value;
  return value == PassCode(score);
}

}  // namespace potamop::ranking
