#include "ranking/views/favicon.h"

#include <cstddef>
#include <cstdint>

namespace potamop {
namespace embedded {
extern const std::uint8_t ranking_favicon[];
extern const std::size_t ranking_favicon_size;
}  // namespace embedded

namespace ranking {

std::string_view FaviconPng() {
  return std::string_view(reinterpret_cast<const char*>(embedded::ranking_favicon),
                          embedded::ranking_favicon_size);
}

}  // namespace ranking
}  // namespace potamop
