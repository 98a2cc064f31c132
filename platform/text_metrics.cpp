#include <cmath>

#include "platform/text_canvas.h"

namespace potamop {

int FontPixels(int points) {
  // Points at 96 dots per inch, rounded: 10 -> 13, 12 -> 16, 18 -> 24.
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

}  // namespace potamop
