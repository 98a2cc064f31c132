#include "game/game.h"

namespace potamop {

std::int32_t PlayPendingCue(GameState& s, SoundDevice& sound) {
  // Without a ready device the cue stays pending (for good, if the device
  // never opens); later cues replace it by their own guards.
  if (s.SoundCue <= 0 || !sound.Ready()) return 0;
  const std::int32_t cue = s.SoundCue;
  sound.Play(cue - 1);
  s.SoundCue = 0;
  return cue;
}

}  // namespace potamop
