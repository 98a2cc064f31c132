// What every window of the game does with the window's own news, whatever
// it does with the pointer and the keys: losing the focus or being minimised
// pauses the frame timer and silences the sound, getting it back resumes
// both, and a changed set of audio devices goes to the sound. The sound keys
// (app/sound_keys.h) work the same in every window too.
#pragma once

#include <string>

#include "app/sound_keys.h"
#include "platform/frame_timer.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_window.h"

namespace potamop {

class PausingInput : public WindowEvents {
 public:
  PausingInput(FrameTimer& timer, SdlSound& sound, SdlWindow& window)
      : window_(window), timer_(timer), sound_(sound) {}

  void ActiveChanged(bool active) override {
    timer_.SetActive(active, window_.NowMs());
    sound_.SetAudible(active);
  }
  void AudioDevicesChanged(bool removed) override { sound_.DevicesChanged(removed); }

 protected:
  // A sound key changes the sound and shows the note; it goes no further
  // (the game never sees it). True when `key` was one.
  bool SoundKey(std::uint16_t key, unsigned shift) {
    SoundLevel level = sound_.Level();
    if (!ApplySoundKey(key, shift, level)) return false;
    sound_.SetLevel(level);
    window_.ShowNote(SoundNote(level));
    return true;
  }

  SdlWindow& window_;

 private:
  FrameTimer& timer_;
  SdlSound& sound_;
};

}  // namespace potamop
