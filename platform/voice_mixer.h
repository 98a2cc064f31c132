// The sound mixer behind the sound device: every start of a sound gets a
// voice of its own, so copies of one sound overlap and none is cut off or
// refused. Kept free of SDL; the audio callback only calls Mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound_clip.h"

namespace potamop {

class VoiceMixer {
 public:
  explicit VoiceMixer(std::vector<SoundClip> clips);

  // Starts sound `item` from its first sample; an unknown item is ignored.
  void Start(int item);
  // Writes the next `count` samples: the sum of all playing voices, saturated
  // to 16 bits. Voices that reach their end are freed. Never allocates.
  void Mix(std::int16_t* out, std::size_t count);
  // While muted the voices run on unheard (the game's window lost the focus).
  void SetMuted(bool muted) { muted_ = muted; }
  // The player's volume: samples are scaled by gain / 32768 (32768, the
  // default, leaves them exactly as they are).
  void SetGain(std::int32_t gain) { gain_ = gain; }
  std::int32_t Gain() const { return gain_; }
  std::size_t Playing() const { return voices_.size(); }

 private:
  struct Voice {
    const std::int16_t* next;
    std::size_t left;  // samples still to play
  };
  std::vector<SoundClip> clips_;
  std::vector<Voice> voices_;
  bool muted_ = false;
  std::int32_t gain_ = 32768;
};

}  // namespace potamop
