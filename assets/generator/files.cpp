// BMP and WAV encodings and the list of files the generator writes.
#include <cstddef>

#include "assets/generator/assetgen.h"

namespace potamop::assetgen {
namespace {

// Writes the low byte first, as BMP and WAV require, and drops bits above 16. 22050 is 0x5622 and
// goes out as 22 56.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first keeps the whole value little-endian: 22050 becomes 22 56 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The array reference accepts only a char[5], so a literal must have exactly four letters; its
// closing zero is not written.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::array<std::uint32_t, 256> SharedPalette() {
  std::array<std::uint32_t, 256> palette{};  // 216..255 stay black
  for (int b = 0; b < 6; ++b) {
    for (int g = 0; g < 6; ++g) {
      for (int r = 0; r < 6; ++r) {
        const std::uint32_t rv = static_cast<std::uint32_t>(r) * 51;
        const std::uint32_t gv = static_cast<std::uint32_t>(g) * 51;
        const std::uint32_t bv = static_cast<std::uint32_t>(b) * 51;
        // Red sits in the high byte here. Levels (1, 4, 4) give entry 1 + 24 + 144 = 169 with the
        // colour 0x0033CCCC.
        palette[CubeEntry(r, g, b)] = (rv << 16) | (gv << 8) | bv;
      }
    }
  }
  return palette;
}

std::vector<std::uint8_t> EncodeBmp8(const Picture& picture) {
  // BMP rows are padded to a multiple of four bytes: a width of 119 gives a stride of 120, while
  // 60 stays 60.
  const std::uint32_t stride = static_cast<std::uint32_t>((picture.width + 3) / 4 * 4);
  const std::uint32_t image_size = stride * static_cast<std::uint32_t>(picture.height);
  // Pixels start after the 14-byte file header, the 40-byte information header and 256 four-byte
  // colours, at byte 1078.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<std::uint8_t> out;
  out.reserve(offset + image_size);
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + image_size);
  Put32(out, 0);
  Put32(out, offset);
  // Information header: positive height, so rows run from the bottom up.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(picture.height));
  // One plane, then eight bits per pixel.
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // no compression
  Put32(out, image_size);
  // Both resolutions are left unspecified. The last two zeros are the colour counts, where zero
  // means the full table of 256, matching the offset above.
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Table entries are stored blue, green, red and a reserved zero, the reverse of the 0x00RRGGBB
  // reading order.
  for (std::uint32_t rgb : SharedPalette()) {
    out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  // Pictures keep their top row first, so the rows are walked backwards to suit the positive
  // height.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) out.push_back(picture.At(x, y));
    for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width); pad < stride; ++pad) {
      out.push_back(0);
    }
  }
  return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header make 36. No samples still gives a valid 44-byte file.
  Put32(out, 36 + data_bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kSampleRate);
  // Bytes per second, 44100, then the two bytes of one sample frame; both follow from mono 16-bit
  // and must change with either.
  Put32(out, kSampleRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, data_bytes);
  // The cast keeps the two's complement bits, so -2 is written as FE FF.
  for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

// Builds everything in memory and writes nothing itself; the caller joins each relative path to
// its own root folder.
std::vector<AssetFile> GenerateAll() {
  std::vector<AssetFile> files;
  files.push_back({"pictures/drops.bmp", EncodeBmp8(MakeDrops())});
  files.push_back({"pictures/rag.bmp", EncodeBmp8(MakeRag())});
  files.push_back({"pictures/bucket.bmp", EncodeBmp8(MakeBucket())});
  files.push_back({"pictures/title.bmp", EncodeBmp8(MakeTitle())});
  files.push_back({"pictures/logo.bmp", EncodeBmp8(MakeLogo())});
  files.push_back({"sounds/title.wav", EncodeWav(MakeTitleTune())});
  files.push_back({"sounds/soak.wav", EncodeWav(MakeSoak())});
  files.push_back({"sounds/pop.wav", EncodeWav(MakePop())});
  files.push_back({"sounds/wring.wav", EncodeWav(MakeWring())});
  files.push_back({"sounds/uwa.wav", EncodeWav(MakeUwa())});
  files.push_back({"sounds/jingle.wav", EncodeWav(MakeJingle())});
  files.push_back({"sounds/sa.wav", EncodeWav(MakeSaa())});
  files.push_back({"sounds/dripover.wav", EncodeWav(MakeDripOver())});
  return files;
}

}  // namespace potamop::assetgen
