/*
 * Decodes what a client sends in a URL, a form-encoded body or a multipart body. ParseForm cuts
 * its text at & and = first and passes the pieces to PercentDecode afterwards, so an escaped
 * separator stays part of a value. ParseMultipart walks the body with one offset that stands just
 * past a delimiter at the top of each round, and reads names through Parameter. Broken escapes are
 * kept as text, but a malformed multipart body gives nothing at all, not even the parts already
 * read.
 */
#include "ranking/http/form.h"

#include <cctype>

#include "base/hex.h"

namespace potamop::ranking {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie within the text: in a%4 the % is at 1, and 1 + 2 is not below 3, so it
    // is copied unchanged. %41 becomes 4 * 16 + 1 = 65, the letter A.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = base::HexDigit(text[i + 1]), lo = base::HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plus_is_space && c == '+') ? ' ' : c;
  }
  return out;
}

HttpHeaders ParseForm(std::string_view text) {
  HttpHeaders fields;
  // Empty pairs are skipped and a missing = gives an empty value: a=1&&b yields a with 1, then b
  // with nothing. The first = splits the pair, so a=b=c has the value b=c.
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    fields.emplace_back(
        PercentDecode(pair.substr(0, eq), true),
        eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true));
  }
  return fields;
}

namespace {

// The value of `key` in a header's parameters ("form-data; name=\"x\""), unquoted.
std::optional<std::string> Parameter(std::string_view header, std::string_view key) {
  // What stands before the first semicolon is the header's main value and is passed over; each
  // round then looks for the next semicolon and reads one name and its value.
  std::size_t at = 0;
  while (at < header.size()) {
    const auto semi = header.find(';', at);
    if (semi == std::string_view::npos) return std::nullopt;
    at = header.find_first_not_of(" \t", semi + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const auto eq = header.find('=', at);
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view name = header.substr(at, eq - at);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::size_t value_at = eq + 1;
    std::string value;
    if (value_at < header.size() && header[value_at] == '"') {
      ++value_at;
      while (value_at < header.size() && header[value_at] != '"') {
        // The backslash is dropped and the character after it is taken literally, so an escaped
        // quote does not end the value.
        if (header[value_at] == '\\' && value_at + 1 < header.size()) ++value_at;
        value += header[value_at++];
      }
      at = value_at + 1;
    } else {
      const auto end = header.find(';', value_at);
      value = std::string(header.substr(value_at, end - value_at));
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      at = end == std::string_view::npos ? header.size() : end;
    }
    // The header's name is lowered but key is not, so key must be given in lower case. The value
    // is read even when the name does not match, or a semicolon inside its quotes would pass for a
    // separator.
    if (Lower(name) == key) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<FormPart>> ParseMultipart(std::string_view content_type, std::string_view body,
                                                    std::size_t max_parts) {
  if (!Lower(content_type.substr(0, content_type.find(';'))).starts_with("multipart/form-data")) {
    return std::nullopt;
  }
  const auto boundary = Parameter(content_type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  const std::string between = "\r\n" + delimiter;
  // The first delimiter opens the body (a preamble before it is allowed).
  std::size_t at;
  // A delimiter at the very start has no line break before it, so it is tested apart from the
  // later ones.
  if (body.starts_with(delimiter)) {
    at = delimiter.size();
  } else {
    at = body.find(between);
    if (at == std::string_view::npos) return std::nullopt;
    at += between.size();
  }
  std::vector<FormPart> parts;
  for (;;) {
    // Tested before the count, so a body of exactly max_parts parts is still accepted when its
    // closing delimiter follows.
    if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n" || parts.size() == max_parts) return std::nullopt;
    at += 2;
    const auto head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return std::nullopt;
    FormPart part;
    bool named = false;
    for (std::string_view head = body.substr(at, head_end - at); !head.empty();) {
      const auto eol = head.find("\r\n");
      const std::string_view line = head.substr(0, eol);
      head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
      const auto colon = line.find(':');
      if (colon == std::string_view::npos || Lower(line.substr(0, colon)) != "content-disposition") continue;
      const std::string_view value = line.substr(colon + 1);
      if (auto name = Parameter(value, "name")) {
        part.name = std::move(*name);
        named = true;
      }
      // filename="" gives an empty string, while a part without the parameter gets nullopt.
      part.filename = Parameter(value, "filename");
    }
    if (!named) return std::nullopt;
    const std::size_t content_at = head_end + 4;
    // The CRLF before a delimiter belongs to the delimiter, so it is left out of the content; a
    // line break that the content itself ends with is kept.
    const auto content_end = body.find(between, content_at);
    if (content_end == std::string_view::npos) return std::nullopt;
    part.content = std::string(body.substr(content_at, content_end - content_at));
    parts.push_back(std::move(part));
    at = content_end + between.size();
  }
}

}  // namespace potamop::ranking
