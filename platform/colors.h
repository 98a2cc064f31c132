// Colours as the game writes them: red in the low byte, then green, then
// blue. The back surface stores 0x00RRGGBB, so every colour passes through
// PixelFromColor on its way to a pixel.
#pragma once

#include <cstdint>

namespace potamop {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;

// Surface pixel (0x00RRGGBB) from a colour (0x00BBGGRR); bits above 24 dropped.
constexpr std::uint32_t PixelFromColor(TColor c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

constexpr std::uint32_t PixelFromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace potamop
