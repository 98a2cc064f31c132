// potamop-icongen FOLDER: writes the menu icons potamop-16.png ...
// potamop-256.png into FOLDER. Each is the largest drop of the game's drop
// sheet standing on a rounded night-blue tile. Every output pixel averages
// 16 x 16 samples, so the dithered art blends into smooth amber at 16 px and
// keeps its crisp pixels when enlarged. The files come out byte for byte the
// same on every build (no time chunks, fixed arithmetic).
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "platform/image_list.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kSamples = 16;  // per axis and output pixel

// The drop sheet: seven 17 x 50 cells on a blue key; cell 6 is the largest.
constexpr int kCellWidth = 17;
constexpr int kCellHeight = 50;
constexpr int kDropCell = 6;
constexpr std::uint32_t kKey = 0x0000FF;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..1
};

struct Drop {
  const potamop::IndexedPicture* sheet = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // opaque bounds in the sheet, [x0, x1)

  // The colour at sheet pixel (x, y), or nothing where the key shows.
  bool At(int x, int y, std::uint32_t& rgb) const {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    rgb = sheet->palette[sheet->indices[static_cast<std::size_t>(y * sheet->width + x)]];
    return rgb != kKey;
  }
};

Drop FindDrop(const potamop::IndexedPicture& sheet) {
  Drop d{&sheet, kCellWidth * (kDropCell + 1), kCellHeight, kCellWidth * kDropCell, 0};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = kCellWidth * kDropCell; x < kCellWidth * (kDropCell + 1); ++x) {
      if (sheet.palette[sheet.indices[static_cast<std::size_t>(y * sheet.width + x)]] == kKey) continue;
      d.x0 = std::min(d.x0, x);
      d.x1 = std::max(d.x1, x + 1);
      d.y0 = std::min(d.y0, y);
      d.y1 = std::max(d.y1, y + 1);
    }
  }
  return d;
}

// Inside a square of side `size` less `margin` on each edge, with corners
// rounded by `radius`.
bool InTile(double u, double v, double size, double margin, double radius) {
  const double lo = margin + radius, hi = size - margin - radius;
  const double cu = std::clamp(u, lo, hi), cv = std::clamp(v, lo, hi);
  const double du = u - cu, dv = v - cv;
  if (u < margin || v < margin || u > size - margin || v > size - margin) return false;
  return du * du + dv * dv <= radius * radius;
}

std::vector<std::uint8_t> Render(const Drop& drop, int size) {
  const double s = size;
  const double margin = size <= 16 ? 0.0 : s / 32;
  const double radius = s * 0.22;
  // The drop fills most of the tile's height; its width is widened a little
  // so that the slim game sprite still reads as a drop at the smallest sizes.
  const double drop_h = s * (size <= 16 ? 0.94 : 0.84);
  const double scale_y = drop_h / (drop.y1 - drop.y0);
  const double scale_x = scale_y * 1.35;
  const double drop_w = (drop.x1 - drop.x0) * scale_x;
  const double left = (s - drop_w) / 2, top = (s - drop_h) / 2;

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const double u = x + (i + 0.5) / kSamples, v = y + (j + 0.5) / kSamples;
          std::uint32_t rgb = 0;
          const int sx = drop.x0 + static_cast<int>((u - left) / scale_x + 1024) - 1024;
          const int sy = drop.y0 + static_cast<int>((v - top) / scale_y + 1024) - 1024;
          if (drop.At(sx, sy, rgb)) {
            sum.r += ((rgb >> 16) & 0xFF) / 255.0;
            sum.g += ((rgb >> 8) & 0xFF) / 255.0;
            sum.b += (rgb & 0xFF) / 255.0;
            sum.a += 1;
          } else if (InTile(u, v, s, margin, radius)) {
            // Night blue, lighter towards the top.
            const double t = v / s;
            sum.r += (0x2A - 0x1C * t) / 255.0;
            sum.g += (0x34 - 0x22 * t) / 255.0;
            sum.b += (0x6E - 0x3A * t) / 255.0;
            sum.a += 1;
          }
        }
      }
      const double n = kSamples * kSamples;
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
      if (sum.a == 0) continue;
      auto channel = [&](double c) {
        return static_cast<std::uint8_t>(std::clamp(c / sum.a * 255 + 0.5, 0.0, 255.0));
      };
      p[0] = channel(sum.r);
      p[1] = channel(sum.g);
      p[2] = channel(sum.b);
      p[3] = static_cast<std::uint8_t>(sum.a / n * 255 + 0.5);
    }
  }
  return rgba;
}

bool WritePng(const std::string& path, int size, const std::vector<std::uint8_t>& rgba) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y * size * 4)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: potamop-icongen FOLDER\n");
    return 2;
  }
  try {
    const potamop::IndexedPicture sheet = potamop::DecodeBmp8(potamop::PictureFile(0));
    const Drop drop = FindDrop(sheet);
    for (int size : kSizes) {
      const std::string path = std::string(argv[1]) + "/potamop-" + std::to_string(size) + ".png";
      if (!WritePng(path, size, Render(drop, size))) {
        std::fprintf(stderr, "potamop-icongen: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-icongen: %s\n", e.what());
    return 1;
  }
  return 0;
}
