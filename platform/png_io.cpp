/*
 * Turns the back surface into tightly packed RGB bytes and carries such images to and from PNG
 * through libpng's simplified interface. Each operation works on a zeroed png_image with the
 * version filled in, which libpng checks before doing anything else. Both readers differ in where
 * the bytes come from and then share one finishing step. A libpng error comes back as a failed
 * result holding its message.
 */
#include "platform/png_io.h"

#include <png.h>

#include <cstring>

#include "files/output_file.h"

namespace potamop {

namespace {

// libpng's reason for a failure on `png`, which is then freed.
base::Failure Failed(png_image& png) {
  base::Failure failure = base::Fail(png.message);
  png_image_free(&png);
  return failure;
}

// Finishes a read begun on `png`.
base::Result<RgbImage> FinishRead(png_image& png) {
  // Set between the begin and finish calls: libpng converts grey, palette or alpha pictures to
  // this format, and PNG_IMAGE_SIZE below depends on it.
  png.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  // With no background colour given, libpng blends transparent pixels onto what the buffer holds,
  // so the zeros make them black.
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) return Failed(png);
  return image;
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

base::Result<std::string> EncodePng(const RgbImage& image) {
  // libpng gets no buffer length, so the size must match exactly: 320 x 240 needs 230400 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    return base::Fail("empty or malformed image");
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // This call passes no output buffer and just computes the size needed for the real write below.
  if (!png_image_write_get_memory_size(png, size, 0, image.rgb.data(), 0, nullptr)) return Failed(png);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr))
    return Failed(png);
  bytes.resize(size);
  return bytes;
}

base::Result<RgbImage> DecodePng(std::string_view bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return Failed(png);
  return FinishRead(png);
}

base::Status WritePng(const RgbImage& image, const std::string& path) {
  // Made in memory, then written whole: libpng's own file writer removes
  // the file it aimed at when a write fails, whatever that file was.
  const base::Result<std::string> bytes = EncodePng(image);
  // An image that does not encode returns here, before the path is touched.
  if (!bytes) return bytes.failure();
  return files::WriteWholeFile(path, *bytes);
}

base::Result<RgbImage> ReadPng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return Failed(png);
  return FinishRead(png);
}

}  // namespace potamop
