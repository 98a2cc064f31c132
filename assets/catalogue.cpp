/*
 * Maps item numbers to pictures and sounds linked into the program and turns them into usable
 * lists. Two switches hold the whole mapping: one pairs each picture with its cell and key
 * settings, the other yields a sound's raw bytes. The loaders walk the numbers upwards from 0 and
 * decode each block, so an item's position in the result equals its number. A number without a
 * case throws std::out_of_range, which also ends a loader before it returns anything.
 */
#include "assets/catalogue.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace potamop {

namespace embedded {
#define POTAMOP_EMBEDDED(name)      \
  extern const std::uint8_t name[]; \
  extern const std::size_t name##_size;
POTAMOP_EMBEDDED(picture_drops)
POTAMOP_EMBEDDED(picture_rag)
POTAMOP_EMBEDDED(picture_bucket)
POTAMOP_EMBEDDED(picture_title)
POTAMOP_EMBEDDED(picture_logo)
POTAMOP_EMBEDDED(sound_title)
POTAMOP_EMBEDDED(sound_soak)
POTAMOP_EMBEDDED(sound_pop)
POTAMOP_EMBEDDED(sound_wring)
POTAMOP_EMBEDDED(sound_uwa)
POTAMOP_EMBEDDED(sound_jingle)
POTAMOP_EMBEDDED(sound_sa)
POTAMOP_EMBEDDED(sound_dripover)
#undef POTAMOP_EMBEDDED
}  // namespace embedded

namespace {

struct PictureEntry {
  const std::uint8_t* bytes;
  // A pointer, because the length is an extern whose value is not visible here; it is read through
  // *e.size at the point of use.
  const std::size_t* size;
  PictureSettings settings;
};

// The items of the picture list with their cells and keys.
PictureEntry PictureEntryAt(int index) {
  using namespace embedded;
  switch (index) {
    case kPicDrops:  // seven 17 x 50 cells, one per drop size, on a blue key
      return {picture_drops, &picture_drops_size, {17, 50, 0, 0, true, clBlue}};
    case kPicRag:  // keyed on (51, 204, 204), which only its four corners use
      // The key constant holds red in its low byte: 0x33 is red 51, and the two 0xCC bytes are
      // green and blue 204.
      return {picture_rag, &picture_rag_size, {0, 0, 0, 0, true, 0x00CCCC33}};
    case kPicBucket:  // on a lime key
      return {picture_bucket, &picture_bucket_size, {0, 0, 0, 0, true, clLime}};
    case kPicTitle:  // drawn opaque, black background included
      return {picture_title, &picture_title_size, {0, 0, 0, 0, false, clBlack}};
    case kPicLogo:  // the maker's logo on a black key
      return {picture_logo, &picture_logo_size, {0, 0, 0, 0, true, clBlack}};
    default:
      throw std::out_of_range("no picture " + std::to_string(index));
  }
}

}  // namespace

// The span views the embedded array without copying it; that array has static storage, so the view
// never dangles.
std::span<const std::uint8_t> PictureFile(int index) {
  const PictureEntry e = PictureEntryAt(index);
  return {e.bytes, *e.size};
}

std::span<const std::uint8_t> SoundFile(int index) {
  using namespace embedded;
  switch (index) {
    case SoundItem(kCueTitleMenu):
      return {sound_title, sound_title_size};
    case SoundItem(kCueSoak):
      return {sound_soak, sound_soak_size};
    case SoundItem(kCuePop):
      return {sound_pop, sound_pop_size};
    case SoundItem(kCueWring):
      return {sound_wring, sound_wring_size};
    case SoundItem(kCueDropLost):
      return {sound_uwa, sound_uwa_size};
    case SoundItem(kCueJingle):
      return {sound_jingle, sound_jingle_size};
    case SoundItem(kCueGameStart):
      return {sound_sa, sound_sa_size};
    case SoundItem(kCueGameOver):
      return {sound_dripover, sound_dripover_size};
    default:
      throw std::out_of_range("no sound " + std::to_string(index));
  }
}

ImageList LoadPictures() {
  ImageList list;
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry e = PictureEntryAt(i);
    list.Add(PictureItem(DecodeBmp8({e.bytes, *e.size}), e.settings));
  }
  return list;
}

std::vector<SoundClip> LoadSounds() {
  std::vector<SoundClip> sounds;
  // Clips are appended in item order, so sounds[i] belongs to item i; reordering this loop would
  // make cues play the wrong clip.
  for (int i = 0; i < kSoundCount; ++i) sounds.push_back(DecodeWav(SoundFile(i)));
  return sounds;
}

}  // namespace potamop
