// The table's rules: stamps, the default table and the insertion.
#include <gtest/gtest.h>

#include <vector>

#include "scores/high_scores.h"
#include "tests/support/fakes.h"

namespace potamop {
namespace {

using testing::FakeClock;

// Seconds are dropped, not rounded: 14:05:59 stays "14:05". The year keeps its last two digits, so
// 1900 becomes "00".
TEST(FormatStamp, TwoDigitsEachWithYearModulo100) {
  const struct {
    DateTime t;
    const char* want;
  } cases[] = {
      {{2001, 3, 7, 14, 5, 59}, "01/03/07 14:05"},
      {{1900, 1, 1, 0, 0, 0}, "00/01/01 00:00"},
      {{2026, 12, 31, 23, 59, 0}, "26/12/31 23:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStamp(c.t), c.want);
}

// Place ten of a new table is 0, which alone triggers the filling. The 99999 in place 1 does not
// prevent it and is overwritten, while place 11 lies outside the default table and keeps its
// values.
TEST(FillDefaultScores, ReplacesTheWholeTableOnlyWhenPlaceTenIsZero) {
  HighScoreTable t;
  t.Scores[1] = 99999;
  t.Stamps[1] = "kept?";
  t.Scores[11] = 77;
  t.Stamps[11] = "overflow";
  FillDefaultScores(t);
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(t.Scores[n], (11 - n) * 1000);
    EXPECT_EQ(t.Stamps[n], "00/01/01 00:00");
  }
  EXPECT_EQ(t.Scores[11], 77);
  EXPECT_EQ(t.Stamps[11], "overflow");

  // Any value but zero in place ten counts as a filled table, even a negative one, so place 1
  // stays at its initial 0.
  HighScoreTable negative_tenth;
  negative_tenth.Scores[10] = -1;
  FillDefaultScores(negative_tenth);
  EXPECT_EQ(negative_tenth.Scores[1], 0);
  EXPECT_EQ(negative_tenth.Scores[10], -1);
}

// A clock whose minute moves on at every read, so each stamp shows which
// read made it.
class TickingClock : public FakeClock {
 public:
  DateTime LocalNow() override {
    DateTime t = FakeClock::LocalNow();
    // Set after the base call, which has counted this read by then: the first stamp shows minute
    // 1, the eighth minute 8.
    t.minute = reads;
    return t;
  }
};

HighScoreTable DefaultTable() {
  HighScoreTable t;
  FillDefaultScores(t);
  return t;
}

TEST(InsertScore, WalksUpFromPlaceTen) {
  // Index 0 holds place 1, and the final 0 is the overflow place 11.
  const auto defaults = [] {
    std::vector<std::int32_t> v;
    for (int n = 1; n <= 10; ++n) v.push_back((11 - n) * 1000);
    v.push_back(0);
    return v;
  }();
  std::vector<std::int32_t> out_of_order = defaults;
  out_of_order[8] = 5;  // place 9
  out_of_order[9] = 50;
  // EqualStaysAbove: 9000 beats places 10 to 3 but not the equal 9000 in place 2, so it lands in 3
  // and the old tenth score moves to 11. OutOfOrderLosesAnEntry: 20 does not beat the 50 in place
  // 10, yet the walk goes on and beats the 5 in place 9, which moves down over the 50.
  const struct {
    const char* name;
    std::vector<std::int32_t> before;  // places 1..11
    std::int32_t score;
    std::vector<std::int32_t> after;
    std::int32_t rank;
  } cases[] = {
      {"EqualStaysAbove",
       defaults,
       9000,
       {10000, 9000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000},
       3},
      {"NotAboveTenth", defaults, 1000, defaults, 0},
      {"JustAboveTenth",
       defaults,
       1001,
       {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1001, 1000},
       10},
      {"AboveAll", defaults, 20000, {20000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}, 1},
      // Intended: the 50 below a lower 5 is overwritten and lost.
      {"OutOfOrderLosesAnEntry",
       out_of_order,
       20,
       {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 20, 5, 0},
       9},
  };
  for (const auto& c : cases) {
    HighScoreTable t;
    for (int n = 1; n <= 11; ++n) t.Scores[n] = c.before[n - 1];
    FakeClock clock;
    const std::int32_t rank = InsertScore(t, c.score, clock);
    // Skips the unused index 0 and takes in place 11, so the comparison also shows what was pushed
    // out of the table.
    std::vector<std::int32_t> got(t.Scores.begin() + 1, t.Scores.end());
    EXPECT_EQ(got, c.after) << c.name;
    EXPECT_EQ(rank, c.rank) << c.name;
  }
}

TEST(InsertScore, ReadsTheClockAtEveryMoveAndShiftsStamps) {
  HighScoreTable t = DefaultTable();
  t.Stamps[2] = "second";
  t.Stamps[3] = "third";
  t.Stamps[10] = "tenth";
  TickingClock clock;
  InsertScore(t, 9000, clock);
  EXPECT_EQ(clock.reads, 8);  // places 10 down to 3 were lower
  EXPECT_EQ(t.Stamps[3], "26/12/16 09:08") << "the last read's stamp";
  EXPECT_EQ(t.Stamps[2], "second");
  // A stamp travels with its score: the old third place moves to 4, and the old tenth to the
  // overflow place 11.
  EXPECT_EQ(t.Stamps[4], "third");
  EXPECT_EQ(t.Stamps[11], "tenth");
  // Each intermediate copy was overwritten: no other place keeps a new stamp.
  for (int n = 4; n <= 10; ++n) EXPECT_EQ(t.Stamps[n].find("26/"), std::string::npos) << n;

  // 1000 only equals place ten, so nothing moves and the clock must not be read at all.
  TickingClock idle;
  HighScoreTable none = DefaultTable();
  InsertScore(none, 1000, idle);
  EXPECT_EQ(idle.reads, 0);
}

}  // namespace
}  // namespace potamop
