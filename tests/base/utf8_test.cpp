#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace potamop::base {
namespace {

// Each text read twice: refused at the first bad byte (a player's name), and
// shown whatever it holds (a text drawn on screen).
TEST(Utf8, DecodesWellFormedTextAndRefusesOrReplacesEveryBadByte) {
  constexpr std::size_t kWhole = std::string::npos;
  struct Case {
    std::string in;
    std::u32string shown;
    std::size_t refused_at;  // kWhole when well-formed throughout
  };
  const Case cases[] = {
      // One to four bytes, at the edges of each length.
      {"A\x7F", U"A\u007F", kWhole},
      {"\xC2\x80\xC2\xA9\xDF\xBF", U"\u0080\u00A9\u07FF", kWhole},
      {"\xE0\xA0\x80ﾊ歴\xEF\xBF\xBF", U"\u0800\uFF8A\u6B74\uFFFF", kWhole},
      {"\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000", kWhole},  // either side of the surrogates
      {"\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0001F600\U0010FFFF", kWhole},
      // Overlong forms.
      {"\xC0\xAF", U"\uFFFD\uFFFD", 0},
      {"\xC1\xBF", U"\uFFFD\uFFFD", 0},
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", 0},
      {"\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD", 0},
      {"\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
      // Surrogates.
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 0},
      {"\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD", 0},
      // Beyond U+10FFFF, and leads that begin nothing.
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
      {"\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 0},
      {"\xFE\xFF", U"\uFFFD\uFFFD", 0},
      // Continuation bytes with no lead.
      {"\x80", U"\uFFFD", 0},
      {"a\xBF", U"a\uFFFD", 1},
      // Cut short: by the end, or by a byte that is no continuation.
      {"\xC2", U"\uFFFD", 0},
      {"\xE6\xAD", U"\uFFFD\uFFFD", 0},
      {"\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD", 0},
      {"\xE6"
       "A",
       U"\uFFFDA", 0},
      {"ab\xE6\xAD\nc", U"ab\uFFFD\uFFFD\nc", 2},
  };
  for (const Case& c : cases) {
    std::u32string shown;
    for (std::size_t at = 0; at < c.in.size();) shown += DecodeUtf8OrReplacement(c.in, at);
    EXPECT_EQ(shown, c.shown) << c.in;

    std::u32string strict;
    std::size_t at = 0;
    while (at < c.in.size()) {
      const std::size_t before = at;
      const std::optional<char32_t> cp = DecodeUtf8(c.in, at);
      if (!cp) {
        EXPECT_EQ(at, before) << c.in << ": a refusal leaves the place where it was";
        break;
      }
      strict += *cp;
    }
    EXPECT_EQ(at, c.refused_at == kWhole ? c.in.size() : c.refused_at) << c.in;
    EXPECT_EQ(strict, c.refused_at == kWhole ? c.shown : c.shown.substr(0, strict.size())) << c.in;
  }
}

}  // namespace
}  // namespace potamop::base
