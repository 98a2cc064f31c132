// Text from the board on an operator's terminal: nothing in it reaches the
// terminal as a control, and what shows stays as it was.
#include "ranking/tools/terminal_text.h"

#include <gtest/gtest.h>

namespace potamop::ranking {
namespace {

TEST(RankingTerminalText, ControlsAndStrayBytesAreWrittenOut) {
  const struct {
    std::string_view text;
    const char* shown;
  } cases[] = {
      {"mop", "mop"},
      {"ポタモップ", "ポタモップ"},
      {"\x1b[2J\x1b]0;x\x07", "\\u{001b}[2J\\u{001b}]0;x\\u{0007}"},  // clear the screen, set a title
      {"a\rb\nc\td", "a\\u{000d}b\\u{000a}c\\u{0009}d"},
      {"x\x7f\u0085\u009b", "x\\u{007f}\\u{0085}\\u{009b}"},  // DEL, C1 (NEL, CSI)
      {"1006\u202e", "1006\\u{202e}"},                        // RIGHT-TO-LEFT OVERRIDE
      {"\u2066x\u2069\u200f\u061c", "\\u{2066}x\\u{2069}\\u{200f}\\u{061c}"},
      {"\xff\xc3(\xe3\x81", "\\xff\\xc3(\\xe3\\x81"},  // no UTF-8, a cut sequence
      {"say \"hi\" \\", "say \\\"hi\\\" \\\\"},        // the quotes it stands in
      {std::string_view("a\0b", 3), "a\\u{0000}b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ForTerminal(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace potamop::ranking
