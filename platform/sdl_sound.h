// The sound device: SDL audio at 22050 Hz, mono, 16-bit, fed by our own
// mixer so any number of copies of a sound overlap. Without a usable audio
// device the game is silent and says nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/services.h"
#include "platform/voice_mixer.h"

namespace potamop {

class SdlSound : public SoundDevice {
 public:
  explicit SdlSound(std::vector<SoundClip> clips);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  bool Ready() const override { return device_ != 0; }
  // Returns at once; the sound starts with the next audio buffer.
  void Play(int item) override;
  // Sounds are heard only while the game's window has the focus.
  void SetAudible(bool audible);

 private:
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  VoiceMixer mixer_;
  std::uint32_t device_ = 0;
};

}  // namespace potamop
