// PNG pictures of the back surface: 8-bit RGB, no time or text chunks, so the
// same surface always gives the same bytes. The bench writes its shots with
// these, and the ranking server its game-over stills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/surface.h"

namespace potamop {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top
};

RgbImage FromSurface(const Surface& surface);

// The PNG file's bytes; fails for an empty or malformed image.
base::Result<std::string> EncodePng(const RgbImage& image);
// Any PNG as RGB; fails when it is not one.
base::Result<RgbImage> DecodePng(std::string_view bytes);

// Each fails when the file cannot be written or read.
base::Status WritePng(const RgbImage& image, const std::string& path);
base::Result<RgbImage> ReadPng(const std::string& path);

}  // namespace potamop
