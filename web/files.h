// The browser viewer's files: the game's rules built for WebAssembly, the
// script that plays a record on a canvas with them (the page's entry and
// the ES modules it imports), its style sheet, the game's typeface cut down
// to the glyphs a game can show (with its licence) and the icon. The
// score-ranking server serves them under {base}/viewer/NAME from these
// bytes, built into it.
#pragma once

#include <span>
#include <string_view>

namespace potamop::web {

struct File {
  std::string_view name;          // e.g. "viewer.js"
  std::string_view content_type;  // e.g. "text/javascript"
  std::string_view bytes;
};

// Every file, in no particular order; empty when the server was built
// without the viewer (then the pages show the game-over still only).
std::span<const File> ViewerFiles();

}  // namespace potamop::web
