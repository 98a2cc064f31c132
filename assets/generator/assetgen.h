// The generator of the game's pictures and sounds. Everything is computed
// from fixed numbers, so each run writes the same bytes; the files it makes
// are kept in the repository and embedded into the game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace potamop::assetgen {

// An 8-bit picture over the shared colour table: palette indices row by row
// from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;

  std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y * width + x)]; }
  void Set(int x, int y, std::uint8_t v) { indices[static_cast<std::size_t>(y * width + x)] = v; }
};

inline constexpr int kSampleRate = 22050;

// The colour table every picture carries: entries 0..215 the 6x6x6 cube with
// the levels 0, 51, ..., 255 (entry r + 6g + 36b, red fastest), 216..255
// black. Entries as 0x00RRGGBB.
std::array<std::uint32_t, 256> SharedPalette();
constexpr std::uint8_t CubeEntry(int r, int g, int b) {
  return static_cast<std::uint8_t>(r + 6 * g + 36 * b);
}

// Pictures 0..4 of the image list: drops, rag, bucket, title, logo.
Picture MakeDrops();
Picture MakeRag();
Picture MakeBucket();
Picture MakeTitle();
Picture MakeLogo();

// Sounds 0..7 of the wave list: title tune, "ji" (soak), pop, "cho" (wring),
// "uwa!", jingle, "saa." (start), game-over phrase. Samples at 22050 Hz.
std::vector<std::int16_t> MakeTitleTune();
std::vector<std::int16_t> MakeSoak();
std::vector<std::int16_t> MakePop();
std::vector<std::int16_t> MakeWring();
std::vector<std::int16_t> MakeUwa();
std::vector<std::int16_t> MakeJingle();
std::vector<std::int16_t> MakeSaa();
std::vector<std::int16_t> MakeDripOver();

// File encodings: 8-bit uncompressed BMP with file header and the shared
// colour table; PCM WAV, mono, 22050 Hz, 16-bit, standard RIFF header.
std::vector<std::uint8_t> EncodeBmp8(const Picture& picture);
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples);

struct AssetFile {
  std::string path;  // relative to the assets folder, e.g. "pictures/drops.bmp"
  std::vector<std::uint8_t> bytes;
};

// All thirteen files: the five pictures, then the eight sounds, in index order.
std::vector<AssetFile> GenerateAll();

}  // namespace potamop::assetgen
