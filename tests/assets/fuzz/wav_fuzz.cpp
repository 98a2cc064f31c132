// Fuzz harness for the sound reader: whatever the bytes, it either throws
// std::runtime_error or returns a clip with a positive rate.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "assets/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const potamop::SoundClip clip = potamop::DecodeWav(std::span(data, size));
    if (clip.rate <= 0 || clip.samples.size() > size / 2) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
