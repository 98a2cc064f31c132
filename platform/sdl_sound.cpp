#include "platform/sdl_sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <utility>

#include "platform/frame_probe.h"

namespace potamop {

namespace {

// The audio back ends print their own complaints when no device exists; a
// missing device is normal for this game, so those lines are kept quiet.
std::uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

}  // namespace

SdlSound::SdlSound(std::vector<SoundClip> clips)
    : mixer_(std::move(clips)), probe_(CueProbe::FromEnvironment()) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no driver at all: silent for good
  audio_ = true;
  Open();
}

SdlSound::~SdlSound() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (probe_) probe_->Print();
}

bool SdlSound::Open() {
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 23 ms per buffer
  want.callback = &SdlSound::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The default device; no changes allowed: SDL converts to whatever it wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  return device_ != 0;
}

void SdlSound::DevicesChanged(bool removed) {
  if (!audio_) return;
  if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return;  // ours plays on
  QuietStderr quiet;
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (Open() || !removed) return;
  // Ours went away and no other opens: the sound server itself may have
  // gone (restarted), so the driver starts afresh. (Its own device-added
  // notices then come back here, which try the device once more.)
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (audio_) Open();
}

void SdlSound::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto* sound = static_cast<SdlSound*>(self);
  if (sound->probe_) sound->probe_->Mixed(MonotonicNanos());
  sound->mixer_.Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2);
}

void SdlSound::Play(int item) {
  if (device_ == 0) return;
  // The lock is held only while the callback mixes one buffer (microseconds).
  SDL_LockAudioDevice(device_);
  if (probe_) probe_->Requested(MonotonicNanos());
  mixer_.Start(item);
  SDL_UnlockAudioDevice(device_);
}

void SdlSound::SetLevel(const SoundLevel& level) {
  level_ = level;
  if (device_ != 0) SDL_LockAudioDevice(device_);
  mixer_.SetGain(level.Gain());
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void SdlSound::SetAudible(bool audible) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  mixer_.SetMuted(!audible);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace potamop
