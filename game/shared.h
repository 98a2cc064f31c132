// Helpers every part of the game shares: the one random generator, rounding
// halves to even, and integer division that truncates toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace potamop {

// The game's one pseudo-random generator: a 32-bit linear congruential seed.
// Random(n) lies in 0 .. n-1, and Random(0) is 0.
class Random {
 public:
  std::uint32_t seed = 0;

  std::int32_t operator()(std::int32_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * seed) >>
                                     32);
  }
  bool operator==(const Random&) const = default;
};

// Nearest integer, halves to the even neighbour (1.5 -> 2, 2.5 -> 2);
// saturates at the 64-bit limits, NaN gives 0.
inline std::int64_t Round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // default rounding mode: to nearest even
  if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Quotient and remainder truncating toward zero (the remainder takes the
// dividend's sign). C++ already does this; the names keep the rules readable.
constexpr std::int64_t Div(std::int64_t a, std::int64_t b) { return a / b; }
constexpr std::int64_t Mod(std::int64_t a, std::int64_t b) { return a % b; }

// 32-bit counters never overflow into undefined behaviour: they saturate.
constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
  const std::int64_t r = static_cast<std::int64_t>(a) + b;
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// The logo animation's table: cos(2 pi i / 256), argument in 256ths of a turn.
double Cosine256(std::int32_t n);
double Sine256(std::int32_t n);

}  // namespace potamop
