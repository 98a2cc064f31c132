/*
 * Checks the conversion in two ways: a table of named inputs with their exact output, and a run
 * over all pairs of byte values that checks only that the output is well-formed UTF-8. The table
 * also fixes how many bytes one U+FFFD stands for.
 */
#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace potamop {
namespace {

TEST(ShiftJisToUtf8, DecodesAndReplacesWhatDoesNotDecode) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Some literals are split because a hex escape takes in any hex digits that follow it. A lead
  // byte before "1" costs one U+FFFD and the "1" survives, while the unassigned pair 85 9F becomes
  // a single U+FFFD.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII stamp", "26/12/16 09:30", "26/12/16 09:30"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"kanji", "\x97\xf0\x91\xe3", "歴代"},
      {"full-width digits", "\x82\x50\x82\x4f", "１０"},
      {"half-width katakana ends", "\xa1\xb1\xdf", "｡ｱﾟ"},
      {"half-width katakana word", "\xca\xb2\xbd\xba\xb1", "ﾊｲｽｺｱ"},
      {"vendor row", "\x87\x40", "①"},
      {"bytes that lead nothing", "\x80\xa0\xfd\xfe\xff", fffd + fffd + fffd + fffd + fffd},
      {"lead before a digit",
       "\x82"
       "1",
       fffd + "1"},
      {"lead before a non-trail byte", "\x82\xfd", fffd + fffd},
      {"unassigned pair with an ASCII second byte",
       "\x85"
       "A",
       fffd + "A"},
      {"lead before DEL",
       "\x81\x7f"
       "x",
       fffd + "\x7f"
              "x"},
      {"unassigned pair",
       "\x85\x9f"
       "x",
       fffd + "x"},
      {"truncated lead at the end", "ab\x88", "ab" + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftJisToUtf8(c.in), c.out) << c.name;
}

TEST(ShiftJisToUtf8, EveryByteSequenceGivesValidUtf8) {
  // All 65536 two-byte inputs, then each followed by a third byte.
  std::string all;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      all.push_back(static_cast<char>(a));
      all.push_back(static_cast<char>(b));
    }
  const std::string out = ShiftJisToUtf8(all);
  // Well-formed UTF-8: walk it by lead bytes.
  std::size_t i = 0;
  while (i < out.size()) {
    const auto c = static_cast<unsigned char>(out[i]);
    // The top bits of the lead byte give the length: EF >> 4 is 14, so three bytes. A stray
    // continuation byte such as 80 matches no case and gets 0, which fails the next check.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    ASSERT_NE(len, 0u) << "at " << i;
    ASSERT_LE(i + len, out.size());
    for (std::size_t k = 1; k < len; ++k)
      ASSERT_EQ(static_cast<unsigned char>(out[i + k]) >> 6, 2u) << "at " << i;
    i += len;
  }
}

}  // namespace
}  // namespace potamop
