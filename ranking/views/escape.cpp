/*
 * Makes text fit for HTML and for addresses, and builds the link to a player's page from those
 * pieces. A name is percent-encoded for the address first; the finished link still needs
 * EscapeHtml before it goes into an attribute, because its query may hold an &.
 */
#include "ranking/views/page.h"

#include "base/hex.h"
#include "ranking/board/names.h"
#include "ranking/views/texts.h"

namespace potamop::ranking {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeUrl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The character tests need an unsigned value: a UTF-8 byte above 127 may be negative as a
    // char, which isalnum does not allow.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += base::HexDigitOf(u >> 4, true);
      out += base::HexDigitOf(u, true);
    }
  }
  return out;
}

std::string PlayerHref(const std::string& base, std::string_view name, Lang lang) {
  const std::string code(TextsOf(lang).code);
  // Dots pass through EscapeUrl unchanged, and a browser would resolve a path ending in
  // /players/.. to its parent, so such a name travels in the query.
  if (IsDotSegment(name)) return base + "/players?name=" + EscapeUrl(name) + "&lang=" + code;
  return base + "/players/" + EscapeUrl(name) + "?lang=" + code;
}

}  // namespace potamop::ranking
