/*
 * Reads the ranking's JSON answers, either an entry's three numbers or a refusal's text. Both
 * public functions run FlatObjectReader over the whole body, then pick the members they need by
 * name with Find and ignore the others. The reader moves one position, at_, forward through the
 * text and gives nothing at the first fault, so a half-read answer never reaches a caller.
 */
#include "send/answer.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/hex.h"

namespace potamop::send {

namespace {

// A member's value: a string's decoded text, or a number's, true's, false's
// or null's own characters.
struct Value {
  // Keeps "5" and 5 apart, which have the same text: WholeNumber refuses strings, and ReadRefusal
  // takes nothing else.
  bool is_string = false;
  std::string text;
};
using Members = std::vector<std::pair<std::string, Value>>;

// Writes one to four bytes by the size of cp: 0x20AC becomes E2 82 AC. Surrogate halves must not
// come here; String joins or refuses them first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads one JSON object whose members are strings, numbers, true, false or
// null (the ranking's answers nest nothing); anything else is no answer.
class FlatObjectReader {
 public:
  explicit FlatObjectReader(std::string_view text) : text_(text) {}

  std::optional<Members> Read() {
    Members members;
    if (!Take('{')) return std::nullopt;
    if (!Take('}')) {
      do {
        std::optional<std::string> key = String();
        if (!key || !Take(':')) return std::nullopt;
        Value value;
        Space();
        if (at_ < text_.size() && text_[at_] == '"') {
          std::optional<std::string> text = String();
          if (!text) return std::nullopt;
          value = {true, std::move(*text)};
        } else {
          std::optional<std::string> text = Scalar();
          if (!text) return std::nullopt;
          value = {false, std::move(*text)};
        }
        members.emplace_back(std::move(*key), std::move(value));
      } while (Take(','));
      // A comma always asks for another member, so {"id":1,} fails at the missing key.
      if (!Take('}')) return std::nullopt;
    }
    Space();
    // Only blanks may follow the object; "{} x" is refused.
    if (at_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // On a mismatch only blanks are passed, so the caller can try another character at the same
  // place, as Read does with ',' and then '}'.
  bool Take(char c) {
    Space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Four hexadecimal digits after "\u".
  std::optional<char32_t> Hex4() {
    // at_ never passes the end of the text, so this unsigned subtraction cannot wrap.
    if (text_.size() - at_ < 4) return std::nullopt;
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = base::HexDigit(text_[at_++]);
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(d);
    }
    return v;
  }
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      switch (text_[at_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<char32_t> cp = Hex4();
          // A low half with no high half before it is no character.
          if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF)) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {  // a surrogate pair
            if (text_.substr(at_, 2) != "\\u") return std::nullopt;
            at_ += 2;
            const std::optional<char32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, *cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }
  // A number, true, false or null, as its characters.
  std::optional<std::string> Scalar() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ' ' &&
           text_[at_] != '\t' && text_[at_] != '\n' && text_[at_] != '\r') {
      const char c = text_[at_];
      // Refuses a nested object or array, such as {"id":[1]}.
      if (c == '{' || c == '[' || c == '"') return std::nullopt;
      ++at_;
    }
    // No characters at all, as in {"id":}.
    if (at_ == start) return std::nullopt;
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// When a name occurs twice the first one counts. The pointer leads into members and is valid only
// while that list lives unchanged.
const Value* Find(const Members& members, std::string_view key) {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A whole number of at most 18 digits, with an optional minus.
std::optional<std::int64_t> WholeNumber(const Value* v) {
  if (v == nullptr || v->is_string) return std::nullopt;
  std::string_view digits = v->text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  // Eighteen digits stay below 2^63, so neither the sum nor its negation can overflow. Leading
  // zeros count towards the limit.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

}  // namespace

std::optional<Entry> ReadEntry(std::string_view body) {
  const std::optional<Members> members = FlatObjectReader(body).Read();
  if (!members) return std::nullopt;
  const auto id = WholeNumber(Find(*members, "id"));
  const auto place = WholeNumber(Find(*members, "place"));
  const auto score = WholeNumber(Find(*members, "score"));
  // Tests whether each number was found, not its value, so a 0 is accepted.
  if (!id || !place || !score) return std::nullopt;
  return Entry{*id, *place, *score};
}

std::optional<std::string> ReadRefusal(std::string_view body) {
  const std::optional<Members> members = FlatObjectReader(body).Read();
  if (!members) return std::nullopt;
  const Value* error = Find(*members, "error");
  if (error == nullptr || !error->is_string) return std::nullopt;
  // An empty error text is still returned as a refusal, distinct from no value at all.
  return error->text;
}

}  // namespace potamop::send
