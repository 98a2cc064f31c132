#include "platform/png_io.h"

#include <png.h>

#include <cstring>

#include "files/output_file.h"

namespace potamop {

namespace {

// Finishes a read begun on `png`; false (and `error`) when it fails.
bool FinishRead(png_image& png, RgbImage& image, std::string& error) {
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace

RgbImage FromSurface(const Surface& surface) {
  RgbImage img{Surface::kWidth, Surface::kHeight, {}};
  img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  std::uint8_t* out = img.rgb.data();
  const std::uint32_t* p = surface.Pixels();
  for (int i = 0; i < img.width * img.height; ++i) {
    *out++ = static_cast<std::uint8_t>(p[i] >> 16);
    *out++ = static_cast<std::uint8_t>(p[i] >> 8);
    *out++ = static_cast<std::uint8_t>(p[i]);
  }
  return img;
}

std::optional<std::string> EncodePng(const RgbImage& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    error = "empty or malformed image";
    return std::nullopt;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png, size, 0, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

bool DecodePng(std::string_view bytes, RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return FinishRead(png, image, error);
}

bool WritePng(const RgbImage& image, const std::string& path, std::string& error) {
  // Made in memory, then written whole: libpng's own file writer removes
  // the file it aimed at when a write fails, whatever that file was.
  const std::optional<std::string> bytes = EncodePng(image, error);
  if (!bytes) return false;
  if (const base::Status written = files::WriteWholeFile(path, *bytes); !written) {
    error = written.error();
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return FinishRead(png, image, error);
}

}  // namespace potamop
