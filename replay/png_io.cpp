/*
 * Moves pictures between the game's surface, a packed RGB buffer and PNG files, using libpng's
 * simplified API. A shot is copied out of the surface first, then encoded in memory and handed on
 * as finished bytes. Failures come back as false with a message, and png_image_free releases what
 * libpng holds on those paths.
 */
#include "replay/png_io.h"

#include <png.h>

#include <cstring>

#include "files/output_file.h"

namespace potamop::replay {

// Each pixel is one 32-bit value with red in bits 16 to 23, green below it and blue lowest; the
// top byte is dropped. 0x00123456 becomes the bytes 12, 34, 56 in hex.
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

bool WritePng(const RgbImage& image, const std::string& path, std::string& error) {
  // libpng is told only the width and height, not the buffer's length, so a short buffer would be
  // read past its end.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    error = "empty or malformed image";
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Made in memory, then written whole: libpng's own file writer removes
  // the file it aimed at when a write fails, whatever that file was.
  png_alloc_size_t size = 0;
  // A first pass only measures the size. This is a macro that takes png and size themselves, not
  // their addresses as the call below does.
  if (!png_image_write_get_memory_size(png, size, 0, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  // size now holds the bytes really written, so anything beyond them is cut off.
  bytes.resize(size);
  if (const int err = files::WriteWholeFile(path, bytes)) {
    error = std::strerror(err);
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
  // Set after the header is read, this asks libpng to convert whatever the file holds to 8-bit
  // RGB. PNG_IMAGE_SIZE depends on it, so it must come before the buffer is sized.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // With no background given, transparent pixels are blended onto the zeros in the buffer, that is
  // onto black. If this fails, image has already lost its former contents.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace potamop::replay
