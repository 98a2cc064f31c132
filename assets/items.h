// The names of the game's pictures and sounds: the items of the picture
// list, and the sound cues the game's state holds, each with the sound it
// plays. The catalogue, the game and the tests all speak these names.
#pragma once

#include <cstdint>

namespace potamop {

// Items of the picture list.
enum : int { kPicDrops = 0, kPicRag = 1, kPicBucket = 2, kPicTitle = 3, kPicLogo = 4 };

// Sound cues, as GameState::SoundCue holds them (0: none pending). Cue n
// plays item n - 1 of the sound list (SoundItem).
enum : std::int32_t {
  kCueNone = 0,
  kCueTitleMenu = 1,  // title.wav: the title menu opens
  kCueSoak = 2,       // soak.wav, "ji": one unit soaked
  kCuePop = 3,        // pop.wav: a drop soaked up
  kCueWring = 4,      // wring.wav, "cho": a wringing step
  kCueDropLost = 5,   // uwa.wav: a drop reached the bottom
  kCueJingle = 6,     // jingle.wav: the maker's logo
  kCueGameStart = 7,  // sa.wav, "saa.": a game starts
  kCueGameOver = 8,   // dripover.wav: the limit has run out
};

// The sound list's item that cue `cue` plays.
constexpr int SoundItem(std::int32_t cue) { return cue - 1; }

}  // namespace potamop
