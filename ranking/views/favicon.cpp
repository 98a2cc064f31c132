/*
 * Hands out the embedded PNG images as views over their bytes, without copying. Each view takes
 * its length from the size symbol beside the array, since PNG data may hold zero bytes.
 */
#include "ranking/views/favicon.h"

#include <cstddef>
#include <cstdint>

namespace potamop {
namespace embedded {
extern const std::uint8_t ranking_favicon[];
extern const std::size_t ranking_favicon_size;
extern const std::uint8_t ranking_icon_128[];
extern const std::size_t ranking_icon_128_size;
extern const std::uint8_t ranking_icon_256[];
extern const std::size_t ranking_icon_256_size;
}  // namespace embedded

namespace ranking {

std::string_view FaviconPng() {
  return std::string_view(reinterpret_cast<const char*>(embedded::ranking_favicon),
                          embedded::ranking_favicon_size);
}

// The size must match exactly: 128 and 256 give an image, while 64 gives an empty view, which a
// caller has to check for.
std::string_view IconPng(int pixels) {
  const auto bytes = [](const std::uint8_t* p, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(p), n);
  };
  if (pixels == 128) return bytes(embedded::ranking_icon_128, embedded::ranking_icon_128_size);
  if (pixels == 256) return bytes(embedded::ranking_icon_256, embedded::ranking_icon_256_size);
  return {};
}

}  // namespace ranking
}  // namespace potamop
