// The 320 x 240 back surface every frame is drawn on: 32-bit pixels
// 0x00RRGGBB, row after row from the top. The window lends it the memory of
// its texture for the length of a frame, so the frame needs no upload; the
// replay bench writes it out as PNG.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace potamop {

class Surface {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr std::size_t kBytes = sizeof(std::uint32_t) * kWidth * kHeight;

  Surface() = default;
  // A copy has the pixels in memory of its own.
  Surface(const Surface& other) : own_(), pixels_(own_.data()) {
    std::memcpy(pixels_, other.pixels_, kBytes);
  }
  Surface& operator=(const Surface& other) {
    if (this != &other) std::memmove(pixels_, other.pixels_, kBytes);
    return *this;
  }

  // Fill the whole surface with pixel value 0 (black).
  void Clear() { std::memset(pixels_, 0, kBytes); }

  std::uint32_t* Pixels() { return pixels_; }
  const std::uint32_t* Pixels() const { return pixels_; }
  std::uint32_t* Row(int y) { return pixels_ + y * kWidth; }
  const std::uint32_t* Row(int y) const { return pixels_ + y * kWidth; }
  std::uint32_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  void Set(int x, int y, std::uint32_t p) { pixels_[y * kWidth + x] = p; }

  // Draws in `memory` (kWidth x kHeight pixels, rows packed) from now on,
  // whatever it holds; nullptr: in the surface's own memory again, as it
  // was left. The caller keeps `memory` alive meanwhile.
  void DrawIn(std::uint32_t* memory) { pixels_ = memory != nullptr ? memory : own_.data(); }
  bool InOwnMemory() const { return pixels_ == own_.data(); }

  // Fill a rectangle, clipped to the surface.
  void FillRect(int x, int y, int w, int h, std::uint32_t pixel);

 private:
  std::array<std::uint32_t, kWidth * kHeight> own_{};
  std::uint32_t* pixels_ = own_.data();
};

}  // namespace potamop
