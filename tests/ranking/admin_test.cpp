// What the operator's terminal is shown of text from strangers: nothing in
// it can move the cursor, colour the screen or turn the line around.
#include "ranking/admin.h"

#include <gtest/gtest.h>

namespace potamop::ranking {
namespace {

TEST(RankingAdmin, TextFromStrangersReachesTheTerminalEscaped) {
  const struct {
    std::string sent;
    const char* shown;
  } cases[] = {
      {"plain ポタ", "\"plain ポタ\""},
      {"\x1b[2J\x1b[31mred", "\"\\x1b[2J\\x1b[31mred\""},
      {"two\nlines\r\tand a bell\a", "\"two\\nlines\\x0d\\tand a bell\\x07\""},
      {"\u202eevil\u2066\u2069\u200f\u061c", "\"\\u{202e}evil\\u{2066}\\u{2069}\\u{200f}\\u{61c}\""},
      {"line\u2028paragraph\u2029", "\"line\\u{2028}paragraph\\u{2029}\""},
      {"c1\xc2\x9b"
       "31m del\x7f",
       "\"c1\\u{9b}31m del\\x7f\""},
      {"\"quoted\" \\ back", "\"\\\"quoted\\\" \\\\ back\""},
      {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
      {"bad \xff\xfe bytes \xe3\x81", "\"bad \\xff\\xfe bytes \\xe3\\x81\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ForTerminal(c.sent), c.shown) << c.shown;
}

}  // namespace
}  // namespace potamop::ranking
