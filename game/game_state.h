// The one record that holds the whole game. It starts zero-filled and lives
// for the whole run; each screen sets the fields it needs.
#pragma once

#include <array>
#include <cstdint>

#include "scores/high_scores.h"

namespace potamop {

// One falling drop.
struct Drop {
  std::int32_t x = 0;     // left edge, surface pixels
  std::int32_t size = 0;  // liquid left; picks the picture cell (size div 10)
  double y = 0.0;         // top edge, surface pixels
  double speed = 0.0;     // fall per frame, pixels; 0.0 only before first placing
};

inline constexpr int kDropSlots = 100;

// Screen states.
enum : std::uint8_t {
  kIntroSetUp = 0,
  kLogoAnimation = 1,
  kRankingBoard = 2,
  kTitleMenu = 3,
  kGameSetUp = 4,
  kPlay = 5,
};

// Play phases.
enum : std::int32_t { kPlaying = 0, kLimitRunOut = 1, kGameOver = 2 };

struct GameState {
  std::uint8_t ScreenState = 0;
  std::array<Drop, kDropSlots + 1> Drops{};  // slots 1..100; index 0 unused
  std::int32_t ActiveDrops = 0;
  std::int32_t RagX = 0;
  std::int32_t RagY = 0;
  std::int32_t RagLoad = 0;
  std::int32_t Limit = 0;
  std::int32_t Score = 0;
  std::int32_t AbsorbedSinceAdd = 0;
  std::int32_t PlayPhase = 0;
  std::int32_t SoundCue = 0;  // kCue...: the sound to start next frame
  std::int32_t NewRank = 0;
  std::int32_t LogoCounter = 0;
  double WringBonus = 0.0;
  HighScoreTable HighScores;
  bool JinglePending = false;
  bool HoverPrimary = false;
  bool HoverRanking = false;
  bool DebugOverlay = false;
};

}  // namespace potamop
