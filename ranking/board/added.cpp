/*
 * Makes and checks a short-lived signed token: an entry's id, an expiry in Unix seconds and a MAC,
 * joined by dots. AddedToken signs the text "ID.EXPIRES"; AddedEntry splits the token, works out
 * the MAC over that same text again and compares. Nothing is stored between the two, so both calls
 * need the same key.
 */
#include "ranking/board/added.h"

#include <array>
#include <charconv>

#include "base/hex.h"
#include "records/sha256.h"

namespace potamop::ranking {

namespace {

constexpr std::size_t kMacBytes = 16;

std::array<unsigned char, 32> Hmac(std::string_view key, std::string_view message) {
  std::array<unsigned char, 64> block{};
  // A key over 64 bytes is replaced by its 32-byte hash; whatever the key leaves unfilled stays
  // zero.
  if (key.size() > block.size()) {
    const auto hashed = records::Sha256(key);
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string inner(64, '\0'), outer(64, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  inner.append(message);
  const auto first = records::Sha256(inner);
  outer.append(reinterpret_cast<const char*>(first.data()), first.size());
  return records::Sha256(outer);
}

std::string MacOf(std::string_view key, std::string_view signed_part) {
  return base::Hex(Hmac(key, signed_part).data(), kMacBytes);
}

// from_chars stops without an error at the first character that is no digit, so the end is checked
// too: "12x" is refused, as are negative and overflowing numbers.
bool ReadNumber(std::string_view text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value >= 0;
}

}  // namespace

std::string AddedToken(std::string_view key, std::int64_t id, std::int64_t now_us) {
  // The division drops the fraction: a token made at 1.5 s expires at second 601, so it lasts
  // 599.5 s.
  const std::string signed_part =
      std::to_string(id) + "." + std::to_string((now_us + kAddedForUs) / 1'000'000);
  return signed_part + "." + MacOf(key, signed_part);
}

std::optional<std::int64_t> AddedEntry(std::string_view key, std::string_view token, std::int64_t now_us) {
  const auto last = token.rfind('.');
  // The fixed MAC length also keeps got[i] in range in the loop below.
  if (last == std::string_view::npos || token.size() - last - 1 != 2 * kMacBytes) return std::nullopt;
  const std::string_view signed_part = token.substr(0, last);
  const auto dot = signed_part.find('.');
  std::int64_t id = 0, expires = 0;
  if (dot == std::string_view::npos || !ReadNumber(signed_part.substr(0, dot), id) ||
      !ReadNumber(signed_part.substr(dot + 1), expires)) {
    return std::nullopt;
  }
  // Compared whole, whatever differs first: the time taken tells nothing.
  const std::string want = MacOf(key, signed_part);
  const std::string_view got = token.substr(last + 1);
  unsigned char differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int digit = base::HexDigit(got[i]);
    differ |=
        static_cast<unsigned char>(digit < 0 || want[i] != base::HexDigitOf(static_cast<unsigned>(digit)));
  }
  if (differ != 0 || now_us / 1'000'000 >= expires) return std::nullopt;
  return id;
}

}  // namespace potamop::ranking
