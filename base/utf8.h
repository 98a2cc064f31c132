// UTF-8 read one code point at a time, as strictly as the standard asks: a
// sequence is well-formed only in its shortest form, never a surrogate
// (U+D800..U+DFFF) and never beyond U+10FFFF. A name that is refused and a
// text that is drawn read the same bytes the same way; only what becomes of
// a bad byte differs.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace potamop::base {

// What stands in for a byte that begins no well-formed sequence.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point whose UTF-8 begins at `at` (below text.size()), with `at`
// moved past it; nullopt, with `at` where it was, when the bytes there are no
// well-formed sequence: a continuation byte or one that begins nothing, a
// sequence cut short, an overlong form, a surrogate or a value beyond U+10FFFF.
constexpr std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (length > text.size() - at) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(at + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += length;
  return cp;
}

// The same for a text that is shown whatever it holds: where no well-formed
// sequence begins, one byte gives U+FFFD and decoding goes on with the next.
constexpr char32_t DecodeUtf8OrReplacement(std::string_view text, std::size_t& at) {
  if (const std::optional<char32_t> cp = DecodeUtf8(text, at)) return *cp;
  ++at;
  return kReplacementCharacter;
}

}  // namespace potamop::base
