// The 320 x 240 back surface every frame is drawn on: 32-bit pixels
// 0x00RRGGBB, row after row from the top. The window uploads it at the flip;
// the replay bench writes it out as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace potamop {

class Surface {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  // Fill the whole surface with pixel value 0 (black).
  void Clear() { std::memset(pixels_.data(), 0, sizeof(pixels_)); }

  std::uint32_t* Pixels() { return pixels_.data(); }
  const std::uint32_t* Pixels() const { return pixels_.data(); }
  std::uint32_t* Row(int y) { return pixels_.data() + y * kWidth; }
  const std::uint32_t* Row(int y) const { return pixels_.data() + y * kWidth; }
  std::uint32_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  void Set(int x, int y, std::uint32_t p) { pixels_[y * kWidth + x] = p; }

  // Fill a rectangle, clipped to the surface.
  void FillRect(int x, int y, int w, int h, std::uint32_t pixel);

 private:
  std::array<std::uint32_t, kWidth * kHeight> pixels_{};
};

}  // namespace potamop
