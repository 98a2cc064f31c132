// The player's sound setting: a volume of 0 to 10 and mute, and the gain
// the mixer applies for them. Plain arithmetic, free of SDL.
#pragma once

#include <algorithm>
#include <cstdint>

namespace potamop {

struct SoundLevel {
  static constexpr int kMax = 10;
  static constexpr std::int32_t kUnity = 32768;  // the gain that leaves a sound as it was made

  int volume = kMax;
  bool muted = false;

  // Out of kUnity: 0 while muted, else (volume / 10) squared, so that each
  // step sounds about as large as the last; full volume is the sounds as
  // they were made.
  std::int32_t Gain() const {
    const int v = std::clamp(volume, 0, kMax);
    return muted ? 0 : kUnity * v * v / (kMax * kMax);
  }
  void ToggleMute() { muted = !muted; }
  // A step up or down also ends a mute: the change is heard at once.
  void Louder() {
    volume = std::min(volume + 1, kMax);
    muted = false;
  }
  void Softer() {
    volume = std::max(volume - 1, 0);
    muted = false;
  }
};

}  // namespace potamop
