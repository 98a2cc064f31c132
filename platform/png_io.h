// PNG pictures of the back surface: 8-bit RGB, no time or text chunks, so the
// same surface always gives the same bytes. The bench writes its shots with
// these, and the ranking server its game-over stills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace potamop {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top
};

RgbImage FromSurface(const Surface& surface);

// The PNG file's bytes, or nothing (and `error` set) for an empty or
// malformed image.
std::optional<std::string> EncodePng(const RgbImage& image, std::string& error);
// Any PNG as RGB; false (and `error` set) when it is not one.
bool DecodePng(std::string_view bytes, RgbImage& image, std::string& error);

// Each returns false and sets `error` when the file cannot be written or read.
bool WritePng(const RgbImage& image, const std::string& path, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

}  // namespace potamop
