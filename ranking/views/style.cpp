/*
 * Gives the pages' style sheet, built into the program as bytes, as a view over those bytes
 * without copying them.
 */
#include <cstddef>
#include <cstdint>

#include "ranking/views/page.h"

namespace potamop {
namespace embedded {
extern const std::uint8_t ranking_style[];
extern const std::size_t ranking_style_size;
}  // namespace embedded

namespace ranking {

std::string_view StyleSheet() {
  return std::string_view(reinterpret_cast<const char*>(embedded::ranking_style),
                          embedded::ranking_style_size);
}

}  // namespace ranking
}  // namespace potamop
