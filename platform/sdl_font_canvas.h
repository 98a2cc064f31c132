// The typeface behind MakeFontCanvas, for the canvas itself and for checks
// of which characters it can show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace potamop {

struct FontFace {
  std::string file;
  int index = 0;       // face within a collection file
  std::string family;  // as fontconfig reports it
};

// The game's typeface: Monapo, or another proportional Japanese gothic
// that fontconfig knows. Throws FontError when there is none.
FontFace FindFontFace();

// The code points of `utf8` that the face has no glyph for (they would show
// as boxes), in order of appearance, each once.
std::vector<char32_t> MissingGlyphs(std::string_view utf8);

}  // namespace potamop
