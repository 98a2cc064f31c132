// The sound device: SDL audio at 22050 Hz, mono, 16-bit, fed by our own
// mixer so any number of copies of a sound overlap. Without a usable audio
// device the game is silent and says nothing. When the device goes away
// (headphones unplugged, the sound server restarted) the default device is
// opened again and the sounds play on there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services.h"
#include "platform/sound_clip.h"
#include "platform/sound_level.h"
#include "platform/voice_mixer.h"

namespace potamop {

class CueProbe;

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
  // The player's volume and mute; kept for a device opened later.
  void SetLevel(const SoundLevel& level);
  const SoundLevel& Level() const { return level_; }
  // The gain the mixer applies now, out of SoundLevel::kUnity.
  std::int32_t Gain() const { return mixer_.Gain(); }
  // An audio device came (`removed` false) or went (true). A device of ours
  // that stopped is closed and the default device opened instead; with none
  // open, a new one is tried. Quiet and quick: no message, no retry loop.
  void DevicesChanged(bool removed);

 private:
  static void Fill(void* self, std::uint8_t* stream, int bytes);
  bool Open();

  VoiceMixer mixer_;
  SoundLevel level_;
  bool audio_ = false;  // SDL's audio subsystem is running
  std::uint32_t device_ = 0;
  std::unique_ptr<CueProbe> probe_;  // benchmarks only
};

}  // namespace potamop
