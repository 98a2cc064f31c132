#include "ranking/submissions/checks.h"

#include "game/game.h"

namespace potamop::ranking {

namespace {

// Decodes one UTF-8 sequence at `i`, moving `i` past it; nullopt for a
// malformed, overlong or surrogate sequence or one beyond U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > s.size()) return std::nullopt;
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += length;
  return cp;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

bool IsValidName(std::string_view name) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto cp = NextCodePoint(name, i);
    if (!cp || IsControl(*cp) || ++chars > kMaxNameChars) return false;
  }
  return chars >= 1;
}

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
