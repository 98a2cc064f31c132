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
  const std::size_t* size;
  PictureSettings settings;
};

// Items 0..4 of the picture list with their cells and keys.
PictureEntry PictureEntryAt(int index) {
  using namespace embedded;
  switch (index) {
    case 0:  // drops: seven 17 x 50 cells, one per drop size, on a blue key
      return {picture_drops, &picture_drops_size, {17, 50, 0, 0, true, clBlue}};
    case 1:  // rag: keyed on (51, 204, 204), which only its four corners use
      return {picture_rag, &picture_rag_size, {0, 0, 0, 0, true, 0x00CCCC33}};
    case 2:  // bucket on a lime key
      return {picture_bucket, &picture_bucket_size, {0, 0, 0, 0, true, clLime}};
    case 3:  // title: drawn opaque, black background included
      return {picture_title, &picture_title_size, {0, 0, 0, 0, false, clBlack}};
    case 4:  // maker's logo on a black key
      return {picture_logo, &picture_logo_size, {0, 0, 0, 0, true, clBlack}};
    default:
      throw std::out_of_range("no picture " + std::to_string(index));
  }
}

}  // namespace

std::span<const std::uint8_t> PictureFile(int index) {
  const PictureEntry e = PictureEntryAt(index);
  return {e.bytes, *e.size};
}

std::span<const std::uint8_t> SoundFile(int index) {
  using namespace embedded;
  switch (index) {
    case 0:
      return {sound_title, sound_title_size};  // the title menu opens
    case 1:
      return {sound_soak, sound_soak_size};  // "ji": one unit soaked
    case 2:
      return {sound_pop, sound_pop_size};  // a drop soaked up
    case 3:
      return {sound_wring, sound_wring_size};  // "cho": a wringing step
    case 4:
      return {sound_uwa, sound_uwa_size};  // a drop reached the bottom
    case 5:
      return {sound_jingle, sound_jingle_size};  // the maker's logo
    case 6:
      return {sound_sa, sound_sa_size};  // "saa.": a game starts
    case 7:
      return {sound_dripover, sound_dripover_size};  // game over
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
  for (int i = 0; i < kSoundCount; ++i) sounds.push_back(DecodeWav(SoundFile(i)));
  return sounds;
}

}  // namespace potamop
