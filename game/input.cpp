#include "game/game.h"

namespace potamop {

void HandleMouseMove(GameState& s, int x, int y) {
  // The pointer sits at the centre of the 60 x 40 rag. Pointer positions
  // arrive unclamped (negative, or beyond the surface while a button is
  // held); the subtraction saturates instead of overflowing.
  s.RagX = SaturatingAdd(x, -30);
  s.RagY = SaturatingAdd(y, -20);
  if (s.ScreenState == kTitleMenu) {
    s.HoverPrimary = kStartButton.Lights(x, y);
    s.HoverRanking = kRankingButton.Lights(x, y);
  }
  // Intended: HoverRanking is left as it was on the board, and neither flag
  // is recomputed during play, so both keep their old values until a move.
  if (s.ScreenState == kRankingBoard || (s.ScreenState == kPlay && s.PlayPhase == kGameOver)) {
    s.HoverPrimary = kReturnButton.Lights(x, y);
  }
}

void HandleMouseDown(GameState& s) {
  // Four tests, each on what the previous ones left; any button counts.
  if (s.ScreenState == kLogoAnimation) s.LogoCounter = -150;
  if (s.ScreenState == kTitleMenu) {
    if (s.HoverPrimary) s.ScreenState = kGameSetUp;
    // Intended: with both flags set (back from the board, pointer still)
    // this goes on to the board and test 3 brings it back to the title.
    if (s.HoverRanking) s.ScreenState = kRankingBoard;
  }
  if (s.ScreenState == kRankingBoard && s.HoverPrimary) s.ScreenState = kTitleMenu;
  if (s.ScreenState == kPlay && s.PlayPhase == kGameOver && s.HoverPrimary) s.ScreenState = kIntroSetUp;
}

void HandleKeyDown(GameState& s, std::uint16_t& key, unsigned shift, Shell& shell) {
  // Only the Alt flag is tested; Shift and Ctrl held as well change nothing.
  const bool alt = (shift & ssAlt) != 0;
  if (key == VK_F1) {
    s.DebugOverlay = !s.DebugOverlay;
  } else if (key == VK_UP && alt) {
    s.ScreenState = kGameSetUp;  // from any screen; a game in progress is abandoned
  } else if (key == VK_ESCAPE) {
    shell.QuitProgram();
    key = 0;
  } else if (key == VK_F8 && alt) {
    shell.ToggleFullScreen();
    key = 0;
  }
}

}  // namespace potamop
