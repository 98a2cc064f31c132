/*
 * Walks the text one code point at a time and copies it, writing whatever a terminal might act on
 * as a visible escape.
 */
#include "ranking/tools/terminal_text.h"

#include <cstdio>

#include "base/utf8.h"

namespace potamop::ranking {

namespace {

bool Unshown(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string ForTerminal(std::string_view text) {
  std::string out;
  char escape[16];
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = base::DecodeUtf8(text, at);
    // Relies on `at` staying put when decoding fails: that one byte is escaped and decoding
    // resumes at the next.
    if (!c) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
      out += escape;
      ++at;
    } else if (Unshown(*c)) {
      std::snprintf(escape, sizeof escape, "\\u{%04x}", static_cast<unsigned>(*c));
      out += escape;
    } else {
      // Doubling a backslash keeps a typed "\xff" apart from an escaped byte.
      if (*c == '\\' || *c == '"') out += '\\';
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace potamop::ranking
