// A decoded sound as the sound device plays it: 22050 Hz mono 16-bit
// samples.
#pragma once

#include <cstdint>
#include <vector>

namespace potamop {

struct SoundClip {
  int rate = 22050;
  std::vector<std::int16_t> samples;
};

}  // namespace potamop
