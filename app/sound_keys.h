// The sound keys every window of the game has (the browser's page too): M
// mutes and unmutes, '-' and '=' lower and raise the volume, and the note
// the window shows after one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "platform/sound_level.h"

namespace potamop {

// The note the window shows after a sound key.
inline std::string SoundNote(const SoundLevel& level) {
  return level.muted ? "消音"
                     : "音量 " + std::to_string(level.volume) + "/" + std::to_string(SoundLevel::kMax);
}

// M mutes and unmutes; '-' and '=' (and the keypad's '-' and '+') lower and
// raise the volume a step, in `level`. Alt or Ctrl held make them other
// keys. False, with `level` as it was, for any other key.
inline bool ApplySoundKey(std::uint16_t key, unsigned shift, SoundLevel& level) {
  if ((shift & (ssAlt | ssCtrl)) != 0) return false;
  switch (key) {
    case 'M':
      level.ToggleMute();
      return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
      level.Softer();
      return true;
    case VK_OEM_PLUS:
    case VK_ADD:
      level.Louder();
      return true;
    default:
      return false;
  }
}

}  // namespace potamop
