#include "game/shared.h"

#include <array>
#include <numbers>

namespace potamop {
namespace {

// Filled once at start: entry i = cos(2 pi i / 256).
const std::array<double, 256>& CosineTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = std::cos(2.0 * std::numbers::pi * i / 256.0);
    return t;
  }();
  return table;
}

}  // namespace

double Cosine256(std::int32_t n) { return CosineTable()[static_cast<std::uint32_t>(n) & 0xFFu]; }
double Sine256(std::int32_t n) {
  return CosineTable()[((static_cast<std::uint32_t>(n) & 0xFFu) + 192u) & 0xFFu];
}

}  // namespace potamop
