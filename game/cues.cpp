#include "game/game.h"

namespace potamop {

std::int32_t PlayPendingCue(GameState& s, SoundDevice& sound) {
  // Without a ready device the cue stays pending (for good, if the device
  // never opens); later cues replace it by their own guards.
  if (s.SoundCue <= kCueNone || !sound.Ready()) return kCueNone;
  const std::int32_t cue = s.SoundCue;
  sound.Play(SoundItem(cue));
  s.SoundCue = kCueNone;
  return cue;
}

}  // namespace potamop
