// Names that cannot lie: the ones the board takes, in the form it keeps
// them, and the ones it refuses.
#include "ranking/board/names.h"

#include <gtest/gtest.h>

namespace potamop::ranking {
namespace {

TEST(RankingNames, TakenInNfc) {
  const struct {
    const char* sent;
    const char* kept;
  } cases[] = {
      {"mop", "mop"},
      {"ポタモップ", "ポタモップ"},
      {"Cafe\u0301", "Caf\u00e9"},  // e + combining acute: one character
      {"\u30db\u309a", "\u30dd"},   // ホ + handakuten: ポ
      {"a b", "a b"},               // a space inside a name is a name
      {" x ", " x "},               // and around one
      {"\u3164x", "\u3164x"},       // a filler beside a letter shows the letter
      {"a\u200db", "a\u200db"},     // a joiner inside
      {"12345678901234567890", "12345678901234567890"},
      {"Caf\u00e9\u0301", "Caf\u00e9\u0301"},  // a mark on a composed letter stays
  };
  for (const auto& c : cases) {
    const auto taken = TakeName(c.sent);
    ASSERT_TRUE(taken.ok()) << c.sent << ": " << taken.error();
    EXPECT_EQ(*taken, c.kept) << c.sent;
  }
}

TEST(RankingNames, RefusedWhenTheyTurnTheTextOrShowNothing) {
  const char* refused[] = {
      "",
      "1006\u202e",     // RIGHT-TO-LEFT OVERRIDE
      "a\u202ab",       // LEFT-TO-RIGHT EMBEDDING
      "\u2066x\u2069",  // isolates
      "x\u200f",        // RIGHT-TO-LEFT MARK
      "x\u061c",        // ARABIC LETTER MARK
      " ",
      "   ",
      "\u00a0",        // NO-BREAK SPACE
      "\u3000",        // IDEOGRAPHIC SPACE
      "\u200b",        // ZERO WIDTH SPACE
      "\u200d\u200d",  // ZERO WIDTH JOINER
      "\u3164",        // HANGUL FILLER
      "\u115f\u1160",  // HANGUL CHOSEONG and JUNGSEONG FILLER
      "\u2800",        // BRAILLE PATTERN BLANK
      "\u0301",        // a mark on nothing
      "\ufeff",        // ZERO WIDTH NO-BREAK SPACE
      "a\tb",          // control characters, as before
      "123456789012345678901",
      "\xc0\xaf",      // overlong
      "\xed\xa0\x80",  // a surrogate
  };
  for (const char* name : refused) EXPECT_FALSE(TakeName(name).ok()) << name;
}

TEST(RankingNames, IsolatedAndDotSegments) {
  EXPECT_EQ(Isolated("1006\u202e"), "\u20681006\u202e\u2069");
  EXPECT_TRUE(IsDotSegment("."));
  EXPECT_TRUE(IsDotSegment(".."));
  EXPECT_FALSE(IsDotSegment("..."));
  EXPECT_FALSE(IsDotSegment(".a"));
  EXPECT_FALSE(IsDotSegment("%2e"));  // goes into a link as %252e
}

}  // namespace
}  // namespace potamop::ranking
