// PNG shots of the back surface: 8-bit RGB, no time or text chunks, so the
// same surface always gives the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace potamop::replay {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top
};

RgbImage FromSurface(const Surface& surface);

// Each returns false and sets `error` when the file cannot be written or read.
bool WritePng(const RgbImage& image, const std::string& path, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

}  // namespace potamop::replay
