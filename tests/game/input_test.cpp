// The mouse and key handlers: the rag, the hover zones, clicks and keys.
#include <gtest/gtest.h>

#include <limits>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace potamop::testing {
namespace {

// Calls the input handlers directly on a fresh GameState, without running a frame, and checks the
// fields they leave behind. A pointer move writes the rag's place and the hover flags; a press
// then reads those flags, not a position, so the press tests set them by hand. Keys act on the
// state or on the shell, whose fake counts the calls. The tables mix screens that react with
// screens that must stay as they were.
struct MoveCase {
  std::uint8_t screen;
  std::int32_t phase;
  int x, y;
  bool primary, ranking;  // flags after the move; both start true
};

TEST(MouseMove, HoverZonesAtTheirEdges) {
  const MoveCase cases[] = {
      // Title menu: START has no left bound, RANKING no right bound.
      {kTitleMenu, 0, 169, 160, true, false},
      {kTitleMenu, 0, 170, 160, false, false},
      {kTitleMenu, 0, 180, 160, false, false},
      {kTitleMenu, 0, 181, 160, false, true},
      {kTitleMenu, 0, 175, 160, false, false},
      {kTitleMenu, 0, 100, 140, false, false},
      {kTitleMenu, 0, 200, 190, false, false},
      {kTitleMenu, 0, 100, 189, true, false},
      {kTitleMenu, 0, 100, 190, false, false},
      {kTitleMenu, 0, 200, 140, false, false},
      {kTitleMenu, 0, -5000, 141, true, false},
      {kTitleMenu, 0, 5000, 189, false, true},
      // Ranking board: RETURN has no lower bound; RANKING is left alone.
      {kRankingBoard, 0, 110, 230, false, true},
      {kRankingBoard, 0, 111, 230, true, true},
      {kRankingBoard, 0, 111, 200, false, true},
      {kRankingBoard, 0, 240, 230, false, true},
      {kRankingBoard, 0, 111, 30000, true, true},
      // The game-over overlay uses the RETURN zone; play itself recomputes nothing.
      {kPlay, kGameOver, 110, 230, false, true},
      {kPlay, kGameOver, 111, 230, true, true},
      {kPlay, kPlaying, 0, 0, true, true},
      {kIntroSetUp, 0, 0, 0, true, true},
      {kLogoAnimation, 0, 0, 0, true, true},
      {kGameSetUp, 0, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    GameState s{};
    s.ScreenState = c.screen;
    s.PlayPhase = c.phase;
    // Starting from true makes an untouched flag visible: (0, 0) in kPlaying lies in no zone, so a
    // recomputation would clear both flags, and finding them still true proves there was none.
    s.HoverPrimary = s.HoverRanking = true;
    HandleMouseMove(s, c.x, c.y);
    // The braces turn the 8-bit screen into an int; streamed as it is, it would print as a
    // character.
    EXPECT_EQ(s.RagX, c.x - 30) << int{c.screen} << " " << c.x << "," << c.y;
    EXPECT_EQ(s.RagY, c.y - 20) << int{c.screen} << " " << c.x << "," << c.y;
    EXPECT_EQ(s.HoverPrimary, c.primary) << int{c.screen} << " " << c.x << "," << c.y;
    EXPECT_EQ(s.HoverRanking, c.ranking) << int{c.screen} << " " << c.x << "," << c.y;
  }
}

TEST(MouseMove, ExtremePointerPositionsSaturate) {
  GameState s{};
  // The lowest int minus 30 does not fit in 32 bits, so RagX stops at the minimum instead of
  // wrapping round, while -1 - 20 = -21 is plain subtraction.
  HandleMouseMove(s, std::numeric_limits<int>::min(), -1);
  EXPECT_EQ(s.RagX, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s.RagY, -21);
}

// The checks run one after another on the state as just changed. With both flags set on the title
// menu, START gives 4, RANKING overwrites it with 2, and the board's RETURN check then sees the
// primary flag and goes back to 3.
TEST(MouseDown, OnePressEndsAsTheTableSays) {
  const struct {
    std::uint8_t screen;
    std::int32_t phase;
    bool primary, ranking;
    std::uint8_t screen_after;
  } cases[] = {
      {kTitleMenu, 0, true, false, kGameSetUp},       {kTitleMenu, 0, false, true, kRankingBoard},
      {kTitleMenu, 0, true, true, kTitleMenu},  // 4, then 2, then back to 3
      {kTitleMenu, 0, false, false, kTitleMenu},      {kRankingBoard, 0, true, false, kTitleMenu},
      {kRankingBoard, 0, false, true, kRankingBoard}, {kPlay, kGameOver, true, false, kIntroSetUp},
      {kPlay, kGameOver, false, true, kPlay},         {kPlay, kPlaying, true, true, kPlay},
      {kIntroSetUp, 0, true, true, kIntroSetUp},      {kGameSetUp, 0, true, true, kGameSetUp},
  };
  for (const auto& c : cases) {
    GameState s{};
    s.ScreenState = c.screen;
    s.PlayPhase = c.phase;
    s.HoverPrimary = c.primary;
    s.HoverRanking = c.ranking;
    // An arbitrary mark: no row here is the logo screen, so the press must leave the counter
    // alone.
    s.LogoCounter = 17;
    HandleMouseDown(s);
    EXPECT_EQ(s.ScreenState, c.screen_after) << int{c.screen} << c.primary << c.ranking;
    EXPECT_EQ(s.LogoCounter, 17);
  }
}

// The counter is set outright, whichever side it comes from: 240 jumps down, but -199, almost at
// the animation's end, moves back up to -150.
TEST(MouseDown, DuringTheLogoSetsTheCounterToMinus150) {
  for (std::int32_t before : {240, 0, -199}) {
    GameState s{};
    s.ScreenState = kLogoAnimation;
    s.LogoCounter = before;
    s.HoverPrimary = s.HoverRanking = true;
    HandleMouseDown(s);
    EXPECT_EQ(s.LogoCounter, -150);
    EXPECT_EQ(s.ScreenState, kLogoAnimation);
  }
}

TEST(KeyDown, EachKeyMatchesAtMostOneRow) {
  // Alt only has to be among the shift bits: Alt+Ctrl+Up still leads to the game's set-up, while
  // Ctrl+Up does nothing. F1 works with or without shift keys.
  const struct {
    std::uint16_t key;
    unsigned shift;
    bool toggles_debug;
    std::uint8_t screen_after;  // from the ranking board
    std::uint16_t key_after;
    int quits, fullscreen;
  } cases[] = {
      {VK_F1, 0, true, kRankingBoard, VK_F1, 0, 0},
      {VK_F1, ssAlt | ssCtrl | ssShift, true, kRankingBoard, VK_F1, 0, 0},
      {VK_UP, 0, false, kRankingBoard, VK_UP, 0, 0},
      {VK_UP, ssCtrl, false, kRankingBoard, VK_UP, 0, 0},
      {VK_UP, ssAlt, false, kGameSetUp, VK_UP, 0, 0},
      {VK_UP, ssAlt | ssCtrl, false, kGameSetUp, VK_UP, 0, 0},
      {VK_UP, ssAlt | ssShift, false, kGameSetUp, VK_UP, 0, 0},
      {VK_ESCAPE, 0, false, kRankingBoard, 0, 1, 0},
      {VK_ESCAPE, ssAlt, false, kRankingBoard, 0, 1, 0},
      {VK_F8, 0, false, kRankingBoard, VK_F8, 0, 0},
      {VK_F8, ssCtrl | ssShift, false, kRankingBoard, VK_F8, 0, 0},
      {VK_F8, ssAlt, false, kRankingBoard, 0, 0, 1},
      {65, ssAlt, false, kRankingBoard, 65, 0, 0},
  };
  for (const auto& c : cases) {
    GameState s{};
    FakeShell shell;
    s.ScreenState = kRankingBoard;
    // The handler takes the key by reference and sets it to 0 for Escape and Alt+F8, so it gets a
    // copy and the row stays intact for the messages.
    std::uint16_t key = c.key;
    HandleKeyDown(s, key, c.shift, shell);
    EXPECT_EQ(s.DebugOverlay, c.toggles_debug) << c.key << "/" << c.shift;
    EXPECT_EQ(s.ScreenState, c.screen_after) << c.key << "/" << c.shift;
    EXPECT_EQ(key, c.key_after) << c.key << "/" << c.shift;
    EXPECT_EQ(shell.quits, c.quits) << c.key << "/" << c.shift;
    EXPECT_EQ(shell.toggles, c.fullscreen) << c.key << "/" << c.shift;
  }
}

TEST(KeyDown, F1TogglesBackAndAltUpStartsFromEveryScreen) {
  GameState s{};
  FakeShell shell;
  std::uint16_t key = VK_F1;
  HandleKeyDown(s, key, 0, shell);
  HandleKeyDown(s, key, 0, shell);
  EXPECT_FALSE(s.DebugOverlay);
  for (std::uint8_t screen = 0; screen <= kPlay; ++screen) {
    s.ScreenState = screen;
    s.PlayPhase = kGameOver;
    key = VK_UP;
    HandleKeyDown(s, key, ssAlt, shell);
    EXPECT_EQ(s.ScreenState, kGameSetUp) << int{screen};
  }
}

}  // namespace
}  // namespace potamop::testing
