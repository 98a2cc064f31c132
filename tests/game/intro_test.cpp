// The frame's fixed order, the intro's logo animation, the title menu and
// the playing of pending cues.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "scores/high_scores.h"
#include "tests/game/game_fixture.h"

namespace potamop::testing {
namespace {

using FrameTest = GameTest;

TEST_F(FrameTest, CannotDrawChangesNothing) {
  display.can_draw = false;
  s.ScreenState = kLogoAnimation;
  s.LogoCounter = 100;
  s.SoundCue = kCuePop;
  random.seed = 99;
  surface().Set(5, 5, 0x123456);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(s.LogoCounter, 100);
  EXPECT_EQ(s.SoundCue, kCuePop);
  EXPECT_EQ(random.seed, 99u);
  EXPECT_TRUE(sound.played.empty());
  EXPECT_EQ(surface().At(5, 5), 0x123456u);
  EXPECT_EQ(display.flips, 0);
}

TEST_F(FrameTest, ClearsPlaysTheOldCueThenDispatchesAndFlips) {
  s.ScreenState = kGameSetUp;  // set-up cues the game's start during the dispatch
  s.SoundCue = kCueSoak;
  surface().Set(5, 5, 0x123456);
  EXPECT_EQ(Frame(), kCueSoak);
  EXPECT_EQ(sound.played, std::vector<int>{SoundItem(kCueSoak)});
  EXPECT_EQ(s.SoundCue, kCueGameStart);  // written after the cue step: sounds next frame
  EXPECT_EQ(s.ScreenState, kPlay);
  EXPECT_EQ(surface().At(5, 5), 0u);  // the set-up frame shows the cleared surface only
  EXPECT_EQ(display.flips, 1);
  EXPECT_EQ(Frame(), kCueGameStart);
}

TEST_F(FrameTest, UnknownStateShowsACleanFrame) {
  for (std::uint8_t state : {std::uint8_t{6}, std::uint8_t{255}}) {
    s.ScreenState = state;
    surface().Set(1, 1, 7);
    Frame();
    EXPECT_EQ(s.ScreenState, state);
    EXPECT_EQ(CountPixels(surface(), 0), Surface::kWidth * Surface::kHeight);
  }
  EXPECT_EQ(display.flips, 2);
}

class ThrowingClock : public FakeClock {
 public:
  DateTime LocalNow() override { throw std::runtime_error("clock failed"); }
};

TEST_F(FrameTest, AnErrorLeavesTheFrameBeforeTheFlip) {
  ThrowingClock broken;
  FrameContext bad{s, random, display.surface, display.canvas, images, broken, 0};
  StartPlay();
  s.ScreenState = kPlay;
  s.Limit = 0;  // the game ends this frame and enters the table, reading the clock
  s.HighScores.Scores.fill(-1);
  EXPECT_THROW(RunFrame(bad, display, sound, 16), std::runtime_error);
  EXPECT_EQ(display.flips, 0);
  EXPECT_TRUE(canvas().calls.empty());  // the HUD after the rules never ran
}

TEST(PendingCue, PlaysOnlyAPositiveCueOnAReadyDevice) {
  const struct {
    std::int32_t cue;
    bool ready;
    std::int32_t played, left;
    std::vector<int> items;
  } cases[] = {
      {kCueNone, true, kCueNone, kCueNone, {}},
      {kCueTitleMenu, true, kCueTitleMenu, kCueNone, {0}},
      {kCueGameOver, true, kCueGameOver, kCueNone, {7}},
      {kCueDropLost, false, kCueNone, kCueDropLost, {}},
      {-1, true, kCueNone, -1, {}},
  };
  for (const auto& c : cases) {
    GameState s{};
    FakeSound sound;
    sound.ready = c.ready;
    s.SoundCue = c.cue;
    EXPECT_EQ(PlayPendingCue(s, sound), c.played) << c.cue;
    EXPECT_EQ(s.SoundCue, c.left) << c.cue;
    EXPECT_EQ(sound.played, c.items) << c.cue;
  }
}

// The logo's cosine table is written out; it must be, to the last bit, what
// the C library's cosine gives here, the values every frame so far was made
// with.
TEST(LogoCopies, CosineTableIsTheLibrarysCosineToTheBit) {
  for (int i = 0; i < 256; ++i) {
    volatile double turn = 2.0 * std::numbers::pi * i / 256.0;  // computed at run time, not folded
    SCOPED_TRACE(i);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Cosine256(i)), std::bit_cast<std::uint64_t>(std::cos(turn)));
    EXPECT_EQ(Sine256(i + 64), Cosine256(i));
  }
  EXPECT_EQ(Cosine256(256 + 5), Cosine256(5));
  EXPECT_EQ(Cosine256(-1), Cosine256(255));
}

TEST(LogoCopies, LieWhereTheAnimationPutsThem) {
  const struct {
    std::int32_t t;
    int j;
    ScreenPoint at;
  } cases[] = {
      {240, 1, {-7, 302}}, {240, 11, {-925, 2519}}, {224, 1, {-73, 238}},
      {0, 11, {85, 80}},   {-150, 1, {85, 80}},     {64, 1, {85 + 64, 80}},
  };
  for (const auto& c : cases) EXPECT_EQ(LogoCopyPosition(c.t, c.j), c.at) << c.t << " " << c.j;
}

using IntroTest = GameTest;

TEST_F(IntroTest, FirstCopyComesIntoViewAt224) {
  s.ScreenState = kLogoAnimation;
  s.LogoCounter = 240;
  AnimateLogo(ctx, 16);
  EXPECT_EQ(CountPixels(surface(), kPixLogo), 0);

  surface().Clear();
  s.LogoCounter = 224;
  AnimateLogo(ctx, 16);
  // Copy 1 at (-73, 238): columns 0..76 of the bottom two rows.
  EXPECT_EQ(CountPixels(surface(), kPixLogo), 77 * 2);
  EXPECT_EQ(surface().At(76, 238), kPixLogo);
  EXPECT_EQ(surface().At(77, 239), 0u);
}

TEST_F(IntroTest, CopiesRestOnTheCentreFromZeroOn) {
  s.ScreenState = kLogoAnimation;
  s.LogoCounter = -150;
  AnimateLogo(ctx, 16);
  EXPECT_EQ(CountPixels(surface(), kPixLogo), 150 * 32);
  EXPECT_EQ(surface().At(85, 80), kPixLogo);
  EXPECT_EQ(surface().At(234, 111), kPixLogo);
}

TEST_F(IntroTest, CounterStepTable) {
  const struct {
    std::int32_t counter, lag;
    bool jingle_pending;
    std::int32_t counter_after, cue_after;
    std::uint8_t state_after;
    bool jingle_after;
  } cases[] = {
      {240, 16, true, 239, kCueNone, kLogoAnimation, true},
      {240, 9, true, 240, kCueNone, kLogoAnimation, true},  // under 10 ms: no move
      {5, 59, true, 0, kCueNone, kLogoAnimation, true},     // 0 is not below 0
      {0, 10, true, -1, kCueJingle, kLogoAnimation, false},
      {-1, 10, false, -2, kCueNone, kLogoAnimation, false},      // only once
      {-199, 10, false, -200, kCueNone, kLogoAnimation, false},  // -200 is not below -200
      {-200, 10, false, 0, kCueTitleMenu, kTitleMenu, false},
      {0, 2010, true, 0, kCueTitleMenu, kTitleMenu, false},  // both in one frame: title cue only
  };
  for (const auto& c : cases) {
    s.ScreenState = kLogoAnimation;
    s.LogoCounter = c.counter;
    s.JinglePending = c.jingle_pending;
    s.SoundCue = kCueNone;
    AnimateLogo(ctx, c.lag);
    EXPECT_EQ(s.LogoCounter, c.counter_after) << c.counter << "/" << c.lag;
    EXPECT_EQ(s.SoundCue, c.cue_after) << c.counter << "/" << c.lag;
    EXPECT_EQ(s.ScreenState, c.state_after) << c.counter << "/" << c.lag;
    EXPECT_EQ(s.JinglePending, c.jingle_after) << c.counter << "/" << c.lag;
  }
}

TEST_F(IntroTest, RunsFromStartToTitleIn441FramesOf16And17ms) {
  Frame();  // state 0: set-up
  ASSERT_EQ(s.ScreenState, kLogoAnimation);
  ASSERT_EQ(s.LogoCounter, 240);
  std::vector<std::pair<int, std::int32_t>> cues;  // frame, cue played
  int frames = 0;
  while (s.ScreenState == kLogoAnimation && frames < 1000) {
    ++frames;
    if (const auto cue = Frame(frames % 2 ? 16 : 17)) cues.push_back({frames, cue});
  }
  EXPECT_EQ(frames, 441);
  EXPECT_EQ(s.ScreenState, kTitleMenu);
  EXPECT_EQ(s.LogoCounter, 0);
  Frame();  // the title menu's first frame plays the title cue
  const std::vector<std::pair<int, std::int32_t>> expected = {{242, kCueJingle}};
  EXPECT_EQ(cues, expected);  // jingle in the frame after the counter went below 0
  EXPECT_EQ(sound.played, (std::vector<int>{SoundItem(kCueJingle), SoundItem(kCueTitleMenu)}));
}

using TitleTest = GameTest;

TEST_F(TitleTest, DrawsPicturesThenTextsInPlace) {
  s.RagX = 100;
  s.RagY = 200;
  DrawTitleMenu(ctx);
  EXPECT_EQ(surface().At(40, 0), kPixTitle);
  EXPECT_EQ(surface().At(279, 99), kPixTitle);
  EXPECT_EQ(surface().At(100, 200), kPixRag);
  ASSERT_EQ(canvas().calls.size(), 4u);
  const auto& c = canvas().calls;
  EXPECT_EQ(c[0].text, "START");
  EXPECT_EQ((std::pair{c[0].x, c[0].y}), (std::pair{50, 150}));
  EXPECT_EQ(c[1].text, "RANKING");
  EXPECT_EQ((std::pair{c[1].x, c[1].y}), (std::pair{180, 150}));
  for (int i : {0, 1}) {
    EXPECT_EQ(c[i].points, 18);
    EXPECT_EQ(c[i].color, clWhite);
  }
  // 20 code points at 8 px (size 12), centred: 160 - 80.
  EXPECT_EQ(c[2].text, "[Alt]+[F8]でﾌﾙｽｸﾘｰﾝ切替");
  EXPECT_EQ((std::tuple{c[2].x, c[2].y, c[2].points, c[2].color, c[2].brush}),
            (std::tuple{80, 190, 12, clWhite, BrushStyle::Clear}));
  EXPECT_EQ(c[3].text, kMakerNotice);
  EXPECT_EQ((std::tuple{c[3].x, c[3].y, c[3].points, c[3].color, c[3].brush}),
            (std::tuple{60, 220, 12, clRed, BrushStyle::Clear}));
  // The title menu changes nothing.
  EXPECT_EQ(s.ScreenState, kIntroSetUp);
  EXPECT_EQ(random.seed, 0u);
}

TEST_F(TitleTest, HoverFlagsPutRedBoxesBehindTheirButtons) {
  const struct {
    bool primary, ranking;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    canvas().calls.clear();
    canvas().SetBrushStyle(BrushStyle::Solid);  // left over from an earlier frame
    s.HoverPrimary = c.primary;
    s.HoverRanking = c.ranking;
    DrawTitleMenu(ctx);
    const auto* start = canvas().Find("START");
    const auto* ranking = canvas().Find("RANKING");
    ASSERT_TRUE(start && ranking);
    EXPECT_EQ(start->brush, c.primary ? BrushStyle::Solid : BrushStyle::Clear);
    EXPECT_EQ(ranking->brush, c.ranking ? BrushStyle::Solid : BrushStyle::Clear);
    if (c.primary) {
      EXPECT_EQ(start->brush_color, clRed);
    }
    if (c.ranking) {
      EXPECT_EQ(ranking->brush_color, clRed);
    }
  }
}

}  // namespace
}  // namespace potamop::testing
