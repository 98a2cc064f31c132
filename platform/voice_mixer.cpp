/*
 * Sums the playing voices in blocks of up to 512 samples, then scales and clamps each sum. Start
 * adds a voice that points into clips_, which must therefore stay unchanged; Mix moves that
 * pointer on until the clip ends.
 */
#include "platform/voice_mixer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace potamop {

VoiceMixer::VoiceMixer(std::vector<SoundClip> clips) : clips_(std::move(clips)) { voices_.reserve(64); }

void VoiceMixer::Start(int item) {
  if (item < 0 || static_cast<std::size_t>(item) >= clips_.size()) return;
  const auto& samples = clips_[static_cast<std::size_t>(item)].samples;
  if (samples.empty()) return;
  voices_.push_back({samples.data(), samples.size()});
}

void VoiceMixer::Mix(std::int16_t* out, std::size_t count) {
  std::array<std::int32_t, 512> sum;
  while (count > 0) {
    const std::size_t n = std::min(count, sum.size());
    std::fill_n(sum.begin(), n, 0);
    for (std::size_t v = 0; v < voices_.size();) {
      Voice& voice = voices_[v];
      const std::size_t take = std::min(n, voice.left);
      for (std::size_t i = 0; i < take; ++i) sum[i] += voice.next[i];
      voice.next += take;
      voice.left -= take;
      if (voice.left == 0) {
        voice = voices_.back();  // order among voices does not matter
        // v stays put, so the voice moved into this slot is still mixed into the same block.
        voices_.pop_back();
      } else {
        ++v;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Clamping waits until after the gain: two voices at 30000 sum to 60000, which gain 16384
      // brings to 30000, unclipped.
      const std::int64_t scaled = static_cast<std::int64_t>(sum[i]) * gain_ / 32768;
      out[i] = muted_ ? std::int16_t{0}
                      : static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767));
    }
    out += n;
    count -= n;
  }
}

}  // namespace potamop
