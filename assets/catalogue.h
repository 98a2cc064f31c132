// The game's pictures and sounds, embedded in the executable.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/items.h"
#include "platform/image_list.h"
#include "platform/sound_clip.h"

namespace potamop {

inline constexpr int kPictureCount = 5;
inline constexpr int kSoundCount = 8;

// The picture list with items kPicDrops..kPicLogo and their cells and key
// colours.
ImageList LoadPictures();
// Sound items 0..7 (SoundItem(kCueTitleMenu)..SoundItem(kCueGameOver))
// decoded from their embedded WAV files.
std::vector<SoundClip> LoadSounds();

// Reads a RIFF WAVE block of 16-bit mono PCM. Requires "RIFF" and "WAVE"
// but ignores the size after "RIFF"; then reads chunks (4-byte id, 32-bit
// length) one after another, takes "fmt " and "data", skips any other chunk
// by its length and stops at a zero id or the end. Throws
// std::runtime_error when the block is not such a sound.
SoundClip DecodeWav(std::span<const std::uint8_t> bytes);

// The embedded files themselves.
std::span<const std::uint8_t> PictureFile(int index);
std::span<const std::uint8_t> SoundFile(int index);

}  // namespace potamop
