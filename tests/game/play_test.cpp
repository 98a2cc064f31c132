// Game set-up and the rules of one play frame: soaking, losing, wringing,
// extra drops, the score window, the limit and the end of a game.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "scores/high_scores.h"
#include "tests/game/game_fixture.h"

namespace potamop::testing {
namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

class PlayTest : public GameTest {
 protected:
  // A drop sitting under the rag at (100, 100), not moving.
  void UnderRag(int n, std::int32_t size) { s.Drops[n] = Drop{100, size, 110.0, 0.0}; }
  // A drop about to pass the bottom, away from the rag.
  void AtBottom(int n, std::int32_t size) { s.Drops[n] = Drop{0, size, 240.0, 1.0}; }
};

TEST_F(PlayTest, SetUpStartsFreshAndKeepsWhatItDoesNotOwn) {
  s.ScreenState = kGameSetUp;
  s.PlayPhase = kGameOver;
  s.ActiveDrops = 40;
  s.Score = 1234;
  s.Limit = -7;
  s.RagLoad = 500;
  s.WringBonus = 9.5;
  s.AbsorbedSinceAdd = 300;
  s.NewRank = 4;
  s.RagX = 17;
  s.Drops[6] = Drop{1, 2, 3.0, 4.0};
  Random expected = random;
  for (int i = 0; i < 5 * 6; ++i) expected(1);

  SetUpGame(ctx);
  EXPECT_EQ((std::tuple{s.ScreenState, s.PlayPhase, s.ActiveDrops, s.Score, s.Limit, s.RagLoad, s.WringBonus,
                        s.AbsorbedSinceAdd, s.SoundCue}),
            (std::tuple{kPlay, kPlaying, 5, 0, 100, 0, 0.0, 0, kCueGameStart}));
  EXPECT_EQ(s.NewRank, 4);
  EXPECT_EQ(s.RagX, 17);
  EXPECT_EQ(s.Drops[6].speed, 4.0);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_LE(s.Drops[n].size, 10) << n;  // placed at score 0
    EXPECT_LE(s.Drops[n].y, -50.0) << n;
  }
  EXPECT_EQ(random, expected);
  EXPECT_EQ(CountPixels(surface(), 0), Surface::kWidth * Surface::kHeight);
}

TEST_F(PlayTest, ADropUnderTheRagGivesItsSizePlusOne) {
  for (std::int32_t size : {0, 3}) {
    StartPlay(100, 100);
    UnderRag(1, size);
    std::vector<std::int32_t> cues;
    for (int frame = 0; frame < size + 3; ++frame) {
      s.SoundCue = kCueNone;
      PlayStep(ctx);
      cues.push_back(s.SoundCue);
    }
    std::vector<std::int32_t> expected(static_cast<std::size_t>(size), kCueSoak);
    expected.push_back(kCuePop);  // used up at -1 and placed again at the top
    expected.push_back(kCueNone);
    expected.push_back(kCueNone);
    EXPECT_EQ(cues, expected) << size;
    EXPECT_EQ((std::tuple{s.RagLoad, s.Score, s.AbsorbedSinceAdd}),
              (std::tuple{size + 1, size + 1, size + 1}));
    EXPECT_LT(s.Drops[1].y, 0.0);
  }
}

TEST_F(PlayTest, ALostDropCostsItsSize) {
  for (std::int32_t size : {0, 7}) {
    StartPlay(100, 100);
    AtBottom(1, size);
    PlayStep(ctx);
    EXPECT_EQ(s.Limit, 100 - size);
    EXPECT_EQ(s.SoundCue, kCueDropLost);  // also for size 0
    EXPECT_LT(s.Drops[1].y, 0.0);
  }
}

TEST_F(PlayTest, SoakingNeedsTheDropInsideTheRagsReach) {
  // Rag at (100, 100): x from 87 to 157, y + size above 100, y below 140.
  const struct {
    std::int32_t x, size;
    double y;
    bool soaks;
  } cases[] = {
      {86, 5, 110.0, false},  {87, 5, 110.0, true},   {157, 5, 110.0, true},  {158, 5, 110.0, false},
      {120, 5, 95.0, false},  {120, 5, 95.5, true},   {120, 0, 100.0, false}, {120, 0, 100.25, true},
      {120, 5, 140.0, false}, {120, 5, 139.75, true},
  };
  for (const auto& c : cases) {
    StartPlay(100, 100);
    s.Drops[1] = Drop{c.x, c.size, c.y, 0.0};
    PlayStep(ctx);
    EXPECT_EQ(s.RagLoad, c.soaks ? 1 : 0) << c.x << " " << c.size << " " << c.y;
  }
}

TEST_F(PlayTest, AFullRagSoaksNothing) {
  StartPlay(100, 100);
  s.RagLoad = 1000;
  UnderRag(1, 4);
  PlayStep(ctx);
  EXPECT_EQ((std::tuple{s.Drops[1].size, s.RagLoad, s.Score, s.SoundCue}),
            (std::tuple{4, 1000, 0, kCueNone}));
}

TEST_F(PlayTest, SoakedThenLostInOneFrameCostsTheReducedSize) {
  StartPlay(100, 200);
  s.Drops[1] = Drop{100, 6, 239.5, 1.0};
  PlayStep(ctx);
  EXPECT_EQ(s.RagLoad, 1);
  EXPECT_EQ(s.Limit, 95);
  EXPECT_EQ(s.SoundCue, kCueDropLost);  // over the soaking's cue
}

TEST_F(PlayTest, WringingZoneAndLoad) {
  const struct {
    std::int32_t rag_x, rag_y, load;
    std::int32_t load_after, score_after, limit_after, cue_after;
    double bonus_after;
  } cases[] = {
      {211, 171, 20, 0, 2, 101, kCueWring, 1.5},       {211, 171, 19, 19, 0, 100, kCueNone, 1.0},
      {210, 171, 500, 500, 0, 100, kCueNone, 1.0},     {211, 170, 500, 500, 0, 100, kCueNone, 1.0},
      {5000, 5000, 1000, 980, 2, 101, kCueWring, 1.5},
  };
  for (const auto& c : cases) {
    StartPlay(c.rag_x, c.rag_y);
    s.RagLoad = c.load;
    s.WringBonus = 1.0;
    PlayStep(ctx);
    EXPECT_EQ((std::tuple{s.RagLoad, s.Score, s.Limit, s.SoundCue, s.WringBonus}),
              (std::tuple{c.load_after, c.score_after, c.limit_after, c.cue_after, c.bonus_after}))
        << c.rag_x << "," << c.rag_y << " load " << c.load;
  }
}

TEST_F(PlayTest, BonusGrowsWhileWringingGoesOn) {
  StartPlay(250, 200);
  PlayStep(ctx);  // the empty rag cannot wring: the set-up's 0.0 becomes 1.0
  EXPECT_EQ(s.WringBonus, 1.0);
  s.RagLoad = 1000;
  std::vector<std::int32_t> points;
  for (int frame = 0; frame < 7; ++frame) {
    const std::int32_t before = s.Score;
    PlayStep(ctx);
    points.push_back(s.Score - before);
  }
  EXPECT_EQ(points, (std::vector<std::int32_t>{2, 2, 2, 3, 4, 4, 4}));
  s.RagX = 0;
  PlayStep(ctx);
  s.RagX = 250;
  const std::int32_t before = s.Score;
  PlayStep(ctx);
  EXPECT_EQ(s.Score - before, 2);  // a break starts the run again
}

TEST_F(PlayTest, LimitOneKeepsPlayingBelowOneEnds) {
  const struct {
    std::int32_t limit, lost;
    std::int32_t phase_after;
  } cases[] = {{2, 1, kPlaying}, {1, 0, kPlaying}, {1, 1, kGameOver}, {1, 60, kGameOver}};
  for (const auto& c : cases) {
    StartPlay(100, 100);
    s.Limit = c.limit;
    s.NewRank = 7;
    AtBottom(1, c.lost);
    PlayStep(ctx);
    EXPECT_EQ(s.Limit, c.limit - c.lost);
    EXPECT_EQ(s.PlayPhase, c.phase_after) << c.limit << " - " << c.lost;
    EXPECT_EQ(s.SoundCue, c.phase_after == kGameOver ? kCueGameOver : kCueDropLost);
    // At the end NewRank is cleared; an empty table takes no score of 0.
    EXPECT_EQ(s.NewRank, c.phase_after == kGameOver ? 0 : 7);
  }
}

TEST_F(PlayTest, ExtraDropAfterMoreThan500Units) {
  const struct {
    std::int32_t absorbed;
    std::int32_t absorbed_after, active_after;
  } cases[] = {{499, 500, 5}, {500, 0, 6}};
  for (const auto& c : cases) {
    StartPlay(100, 100);
    s.Score = 5000;
    s.AbsorbedSinceAdd = c.absorbed;
    UnderRag(1, 9);
    PlayStep(ctx);
    EXPECT_EQ(s.AbsorbedSinceAdd, c.absorbed_after);
    EXPECT_EQ(s.ActiveDrops, c.active_after);
    EXPECT_EQ(s.Drops[6].speed > 0.0, c.active_after == 6);  // placed only when it came
  }
}

TEST_F(PlayTest, ScoreWindowSetsTheCountWithoutPlacing) {
  const struct {
    std::int32_t score;  // before one unit is soaked
    std::int32_t active_after;
  } cases[] = {{9999, 6}, {10098, 6}, {10099, 9}, {50, 5}, {29999, 8}};
  for (const auto& c : cases) {
    StartPlay(100, 100);
    s.Score = c.score;
    s.ActiveDrops = 9;
    UnderRag(1, 9);
    PlayStep(ctx);
    EXPECT_EQ(s.ActiveDrops, c.active_after) << c.score;
    EXPECT_EQ(s.Drops[7].y, -10000.0) << c.score;  // slots coming into play keep what they hold
  }
}

TEST_F(PlayTest, AFrameJumpingAWindowSkipsIt) {
  StartPlay(250, 200);
  s.Score = 9950;
  s.RagLoad = 20;
  s.WringBonus = 200.0;  // + 0.5 = 200.5, which rounds to 200
  PlayStep(ctx);
  EXPECT_EQ(s.Score, 10150);
  EXPECT_EQ(s.ActiveDrops, 5);
}

TEST_F(PlayTest, NeverMoreThan100DropsInPlay) {
  StartPlay(100, 100);
  s.ActiveDrops = 100;
  s.Score = 999999;  // the window would ask for 105
  UnderRag(1, 9);
  PlayStep(ctx);
  EXPECT_EQ(s.ActiveDrops, 100);

  StartPlay(100, 100);
  s.ActiveDrops = 100;
  s.Score = 5000;
  s.AbsorbedSinceAdd = 500;
  UnderRag(100, 9);
  PlayStep(ctx);
  EXPECT_EQ(s.ActiveDrops, 100);
  EXPECT_EQ(s.AbsorbedSinceAdd, 0);
  EXPECT_EQ(s.RagLoad, 1);  // slot 100 is in play
}

TEST_F(PlayTest, CountersSaturate) {
  StartPlay(250, 200);
  s.Score = kMax32 - 1;
  s.Limit = kMax32;
  s.RagLoad = 1000;
  s.WringBonus = 1.0;
  PlayStep(ctx);
  EXPECT_EQ(s.Score, kMax32);
  EXPECT_EQ(s.Limit, kMax32);
  s.WringBonus = 1e300;
  PlayStep(ctx);
  EXPECT_EQ(s.Score, kMax32);

  StartPlay(100, 100);
  s.Score = kMax32;
  s.AbsorbedSinceAdd = 0;
  UnderRag(1, 9);
  PlayStep(ctx);
  EXPECT_EQ(s.Score, kMax32);
}

TEST_F(PlayTest, CueGuardsWithinAFrame) {
  // A unit soaked never replaces a pending cue.
  StartPlay(100, 100);
  s.SoundCue = kCuePop;
  UnderRag(1, 9);
  PlayStep(ctx);
  EXPECT_EQ(s.SoundCue, kCuePop);

  // Wringing does not replace a lost drop's cue, but does replace a pop.
  StartPlay(250, 200);
  s.RagLoad = 100;
  AtBottom(1, 1);
  PlayStep(ctx);
  EXPECT_EQ(s.SoundCue, kCueDropLost);
  StartPlay(250, 200);
  s.RagLoad = 100;
  s.Drops[1] = Drop{250, 0, 210.0, 0.0};  // used up under the rag in the bucket zone
  PlayStep(ctx);
  EXPECT_EQ(s.SoundCue, kCueWring);

  // A later drop's pop replaces an earlier drop's lost cue.
  StartPlay(100, 100);
  AtBottom(1, 1);
  UnderRag(2, 0);
  PlayStep(ctx);
  EXPECT_EQ(s.SoundCue, kCuePop);

  // The end of the game wins over everything.
  StartPlay(250, 200);
  s.RagLoad = 100;
  s.Limit = 1;
  AtBottom(1, 5);
  PlayStep(ctx);
  EXPECT_EQ(s.Limit, -3);
  EXPECT_EQ(s.SoundCue, kCueGameOver);
}

TEST_F(PlayTest, GameOverFrameShowsDropsAndOverlayThenDropsStop) {
  FillDefaultScores(s.HighScores);
  StartPlay(100, 100);
  s.ScreenState = kPlay;
  s.Score = 20000;
  s.Limit = 1;
  s.Drops[1] = Drop{0, 5, 238.0, 3.0};  // two rows show, then it is lost
  Frame();
  EXPECT_EQ(s.PlayPhase, kGameOver);
  EXPECT_EQ(s.SoundCue, kCueGameOver);
  EXPECT_EQ(s.NewRank, 1);
  EXPECT_EQ(s.HighScores.Scores[1], 20000);
  EXPECT_EQ(CountPixels(surface(), kPixDropCell0), 17 * 2);
  EXPECT_NE(canvas().Find("DRIP OVER"), nullptr);

  const Drop replaced = s.Drops[1];
  Random expected = random;
  expected(1);
  expected(1);  // the overlay's two colours only
  EXPECT_EQ(Frame(), kCueGameOver);
  EXPECT_EQ(CountPixels(surface(), kPixDropCell0), 0);
  EXPECT_EQ(s.Drops[1].y, replaced.y);
  EXPECT_EQ(random, expected);
  EXPECT_EQ(s.HighScores.Scores[2], 10000);  // entered once
}

TEST_F(PlayTest, NothingRunsAfterTheGameIsOver) {
  StartPlay(100, 100);
  s.PlayPhase = kGameOver;
  s.Limit = -5;
  UnderRag(1, 9);
  PlayStep(ctx);
  EXPECT_EQ((std::tuple{s.Drops[1].size, s.RagLoad, s.SoundCue, s.PlayPhase}),
            (std::tuple{9, 0, kCueNone, kGameOver}));
}

TEST(PassCode, FourOrFiveDigitsForEveryScoreFromZero) {
  const struct {
    std::int32_t score, code;
  } pinned[] = {{0, 10007}, {1, 17926}, {12345, 42008}, {99990, 17606}, {99991, 10007}, {kMax32, 91055}};
  for (const auto& p : pinned) EXPECT_EQ(PassCode(p.score), p.code) << p.score;
  for (std::int64_t score = 0; score <= kMax32; score += 9973) {
    const std::int32_t code = PassCode(static_cast<std::int32_t>(score));
    ASSERT_GE(code, 1000) << score;
    ASSERT_LE(code, 99999) << score;
  }
  EXPECT_EQ(PassCode(-1), 2088);  // negative remainders: allowed to be smaller
}

}  // namespace
}  // namespace potamop::testing
