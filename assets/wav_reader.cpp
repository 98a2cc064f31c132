// The sound reader: RIFF WAVE blocks of 16-bit mono PCM.
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "assets/catalogue.h"

namespace potamop {
namespace {

// Works the same on any host byte order. Nothing is bounds-checked here, so the caller must make
// sure that four bytes remain from `at`.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Exactly four bytes are compared, without the terminator, so a short tag needs its padding space,
// as in "fmt ".
bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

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
    // The loop condition keeps `body` within the block, so this subtraction cannot wrap, whereas
    // `body + length` might where std::size_t is 32 bits.
    if (length > bytes.size() - body) throw std::runtime_error("WAVE chunk runs past the end");
    if (TagIs(bytes, at, "fmt ")) {
      if (length < 16) throw std::runtime_error("short WAVE format chunk");
      if (Le16(bytes, body) != 1 || Le16(bytes, body + 2) != 1 || Le16(bytes, body + 14) != 16) {
        throw std::runtime_error("WAVE data is not 16-bit mono PCM");
      }
      clip.rate = static_cast<int>(Le32(bytes, body + 4));
      // A stored rate of 2^31 or more turns negative in the cast, so it is refused along with
      // zero.
      if (clip.rate <= 0) throw std::runtime_error("WAVE rate out of range");
      have_format = true;
    } else if (TagIs(bytes, at, "data")) {
      // An odd last byte is dropped: 5 bytes give 2 samples.
      clip.samples.resize(length / 2);
      for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = static_cast<std::int16_t>(Le16(bytes, body + 2 * i));
      }
      have_data = true;
    }
    at = body + length;
  }
  // Flags allow either chunk order, and an empty data chunk still passes, giving no samples.
  if (!have_format || !have_data) throw std::runtime_error("WAVE block without format or data");
  return clip;
}

}  // namespace potamop
