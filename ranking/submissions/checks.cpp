/*
 * Reads submitted text strictly, giving up at the first character that breaks a rule. Numbers are
 * built digit by digit in 64 bits, with a bound that keeps long input from overflowing.
 * PassMatches relies on IsDecimalInteger for the form, then compares the value with PassCode.
 */
#include "ranking/submissions/checks.h"

#include "base/utf8.h"
#include "game/game.h"

namespace potamop::ranking {

std::optional<std::int32_t> ParseScore(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after every digit, so value stays below 2147483647 * 10 + 10 however long the text
    // is; "2147483648" is refused at its last digit.
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::string> TakeReason(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> c = base::DecodeUtf8(text, i);
    if (!c) return std::nullopt;
    if (*c == '\r') {
      // "\r\n" gives one "\n", and so does a lone "\r".
      if (i < text.size() && text[i] == '\n') ++i;
      kept += '\n';
    } else if ((*c < 0x20 && *c != '\t' && *c != '\n') || (*c >= 0x7F && *c <= 0x9F)) {
      return std::nullopt;
    } else {
      kept.append(text.substr(at, i - at));
    }
  }
  // These are all one-byte characters, so trimming cannot split a longer one.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (!kept.empty() && blank(kept.back())) kept.pop_back();
  std::size_t start = 0;
  while (start < kept.size() && blank(kept[start])) ++start;
  kept.erase(0, start);
  // Counts code points, not bytes, and only after trimming, so outer blanks don't use up the
  // limit.
  for (std::size_t i = 0; i < kept.size();) {
    base::DecodeUtf8(kept, i);
    ++chars;
  }
  if (chars < 1 || chars > kMaxReasonChars) return std::nullopt;
  return kept;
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
  // At most ten digits are left, which 64 bits hold; "-007" arrives as "7" and becomes -7.
  std::int64_t value = 0;
  for (const char c : pass) value = value * 10 + (c - '0');
  if (negative) value = -value;
  return value == PassCode(score);
}

}  // namespace potamop::ranking
