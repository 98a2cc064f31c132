#include "assets/catalogue.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace potamop {

namespace embedded {
#define POTAMOP_EMBEDDED(name)          \
  extern const std::uint8_t name[];     \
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

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

std::span<const std::uint8_t> PictureFile(int index) {
  const PictureEntry e = PictureEntryAt(index);
  return {e.bytes, *e.size};
}

std::span<const std::uint8_t> SoundFile(int index) {
  using namespace embedded;
  switch (index) {
    case 0: return {sound_title, sound_title_size};        // the title menu opens
    case 1: return {sound_soak, sound_soak_size};          // "ji": one unit soaked
    case 2: return {sound_pop, sound_pop_size};            // a drop soaked up
    case 3: return {sound_wring, sound_wring_size};        // "cho": a wringing step
    case 4: return {sound_uwa, sound_uwa_size};            // a drop reached the bottom
    case 5: return {sound_jingle, sound_jingle_size};      // the maker's logo
    case 6: return {sound_sa, sound_sa_size};              // "saa.": a game starts
    case 7: return {sound_dripover, sound_dripover_size};  // game over
    default: throw std::out_of_range("no sound " + std::to_string(index));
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

SoundClip DecodeWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE")) {
    throw std::runtime_error("not a RIFF WAVE block");
  }
  // The size after "RIFF" is not trusted (the game's own blocks carry an odd
  // one): the chunks are read until a zero identifier or the end.
  bool have_format = false, have_data = false;
  SoundClip clip;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    if (Le32(bytes, at) == 0) break;
    const std::size_t length = Le32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (length > bytes.size() - body) throw std::runtime_error("WAVE chunk runs past the end");
    if (TagIs(bytes, at, "fmt ")) {
      if (length < 16) throw std::runtime_error("short WAVE format chunk");
      if (Le16(bytes, body) != 1 || Le16(bytes, body + 2) != 1 || Le16(bytes, body + 14) != 16) {
        throw std::runtime_error("WAVE data is not 16-bit mono PCM");
      }
      clip.rate = static_cast<int>(Le32(bytes, body + 4));
      have_format = true;
    } else if (TagIs(bytes, at, "data")) {
      clip.samples.resize(length / 2);
      for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = static_cast<std::int16_t>(Le16(bytes, body + 2 * i));
      }
      have_data = true;
    }
    at = body + length;
  }
  if (!have_format || !have_data) throw std::runtime_error("WAVE block without format or data");
  return clip;
}

std::vector<SoundClip> LoadSounds() {
  std::vector<SoundClip> sounds;
  for (int i = 0; i < kSoundCount; ++i) sounds.push_back(DecodeWav(SoundFile(i)));
  return sounds;
}

}  // namespace potamop
