// Fuzz harness for the byte readers of the platform: the 8-bit BMP decoder
// (then cutting and drawing what it accepts), Shift-JIS stamps and UTF-8 texts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "base/utf8.h"
#include "platform/image_list.h"
#include "platform/sdl_font_canvas.h"
#include "platform/sjis.h"

using namespace potamop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = ShiftJisToUtf8(text);
  // The decoder's output is well-formed UTF-8: no byte falls back to U+FFFD.
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t before = at;
    if (base::DecodeUtf8OrReplacement(utf8, at) == 0xFFFD && at - before != 3) __builtin_trap();
  }
  for (std::size_t at = 0; at < text.size();) base::DecodeUtf8OrReplacement(text, at);

  try {
    IndexedPicture picture = DecodeBmp8(std::span(data, size));
    if (picture.indices.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
      __builtin_trap();
    }
    if (picture.width * picture.height > 1 << 20) return 0;
    // Cells and key taken from the picture's first indices.
    PictureSettings settings;
    settings.pattern_width = picture.indices[0] % 9;
    settings.pattern_height = picture.indices.size() > 1 ? picture.indices[1] % 9 : 0;
    settings.skip_width = picture.indices.size() > 2 ? picture.indices[2] % 3 : 0;
    settings.transparent = true;
    settings.transparent_color = PixelFromColor(picture.palette[picture.indices.back()]);
    const PictureItem item(std::move(picture), settings);
    static Surface surface;
    for (int cell = -1; cell <= item.CellCount(); ++cell) {
      item.Draw(surface, cell, -3, -2);
      item.Draw(surface, cell, 318, 237);
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
