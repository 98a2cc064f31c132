// A player for games that go on for a while and score, shared by the record
// tests and the ranking's record maker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "game/game_state.h"
#include "records/playback.h"

namespace potamop::records {

// Where the pointer goes before frame `frame`: under the lowest drop in play,
// and over the bucket once the rag holds 300 units, for `chase_frames`
// frames; then out of reach, so the limit runs out.
inline std::optional<InputEvent> ChaseLowestDrop(const GameState& s, std::int64_t frame,
                                                 std::int64_t chase_frames) {
  InputEvent e;
  if (frame > chase_frames) {
    e.y = -200;
    return e;
  }
  if (s.RagLoad >= 300) {
    e.x = 290;
    e.y = 230;
    return e;
  }
  int lowest = 1;
  for (int n = 1; n <= std::min(s.ActiveDrops, kDropSlots); ++n) {
    if (s.Drops[n].y > s.Drops[lowest].y) lowest = n;
  }
  e.x = s.Drops[lowest].x + 8;
  e.y = 150;
  return e;
}

}  // namespace potamop::records
