// The sound reader walks chunks by their lengths and trusts nothing else.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "assets/catalogue.h"

namespace potamop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first, as RIFF stores its numbers: 22050 (0x5622) becomes 22 56 00 00.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length counts the body alone, so a chunk takes 8 bytes more: 24 for the 16-byte format, 14
// for the samples. An odd body gets no pad byte, so "data" follows the one-byte "fact" directly.
Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes b(id.begin(), id.end());
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Byte rate and block size follow from the arguments (44100 and 2 for mono 16-bit), so the stereo
// and 8-bit blocks are consistent in themselves.
Bytes Format(int channels = 1, int bits = 16) {
  Bytes b = {1, 0, static_cast<std::uint8_t>(channels), 0};
  Put32(b, 22050);
  Put32(b, 22050u * static_cast<std::uint32_t>(channels * bits / 8));
  b.push_back(static_cast<std::uint8_t>(channels * bits / 8));
  b.push_back(0);
  b.push_back(static_cast<std::uint8_t>(bits));
  b.push_back(0);
  return b;
}

// Three samples: 1, -2, 32767.
const Bytes kData = {1, 0, 0xFE, 0xFF, 0xFF, 0x7F};

// Writes `size` as given instead of computing it, so a case can make it lie. Exactly four
// characters of `form` are copied, and a "chunk" may be loose bytes.
Bytes Riff(std::uint32_t size, const std::vector<Bytes>& chunks, const char* form = "WAVE") {
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, size);
  b.insert(b.end(), form, form + 4);
  for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

TEST(WavReader, ReadsChunksByTheirLengthsAndIgnoresTheRiffSize) {
  const Bytes fmt = Chunk("fmt ", Format()), data = Chunk("data", kData);
  // A zero id, then the length 0x09090909: going by that length would run past the end.
  const Bytes zero = {0, 0, 0, 0, 9, 9, 9, 9};
  struct Case {
    const char* what;
    Bytes block;
  };
  const Case cases[] = {
      {"standard size", Riff(4 + 24 + 14, {fmt, data})},
      {"size of zero", Riff(0, {fmt, data})},
      {"size far too large", Riff(0xFFFFFFF0u, {fmt, data})},
      {"stored form: size plus 3 and one trailing zero byte", Riff(4 + 24 + 14 + 3, {fmt, data, Bytes{0}})},
      {"unknown chunks skipped by length",
       Riff(0, {Chunk("LIST", {1, 2, 3, 4, 5, 6}), fmt, Chunk("fact", {7}), data})},
      {"zero id stops before junk", Riff(0, {fmt, data, zero, Chunk("data", {9, 9})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SoundClip clip = DecodeWav(c.block);
    EXPECT_EQ(clip.rate, 22050);
    EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{1, -2, 32767}));
  }
}

TEST(WavReader, RejectsWhatIsNotAMonoSixteenBitWave) {
  const Bytes fmt = Chunk("fmt ", Format()), data = Chunk("data", kData);
  // Here the length after the zero id is zero too, so skipping by length would reach the data
  // chunk and decode it; the throw shows that the id itself ends the walk.
  const Bytes zero = {0, 0, 0, 0, 0, 0, 0, 0};
  Bytes not_riff = Riff(0, {fmt, data});
  not_riff[0] = 'X';
  Bytes cut = Riff(0, {fmt, data});
  cut.pop_back();  // the data chunk runs past the end
  struct Case {
    const char* what;
    Bytes block;
  };
  const Case cases[] = {
      {"no RIFF", not_riff},
      {"not WAVE", Riff(0, {fmt, data}, "AVI ")},
      {"data after a zero id is not read", Riff(0, {fmt, zero, data})},
      {"no format", Riff(0, {data})},
      {"chunk past the end", cut},
      {"stereo", Riff(0, {Chunk("fmt ", Format(2, 16)), data})},
      {"8-bit", Riff(0, {Chunk("fmt ", Format(1, 8)), data})},
      {"too short", Bytes{'R', 'I', 'F', 'F'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(DecodeWav(c.block), std::runtime_error);
  }
}

}  // namespace
}  // namespace potamop
