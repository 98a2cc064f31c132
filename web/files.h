// The browser viewer's and the game's files: the game's rules built for
// WebAssembly (the viewer's and the game's modules), the scripts that run
// them on a canvas (the pages' entries and the ES modules they import),
// their style sheets, and the game's typeface cut down to the glyphs a game
// can show (with its licence). The score-ranking server serves them under
// {base}/viewer/NAME and {base}/viewer/VERSION/NAME from these bytes, built
// into it, each also packed for browsers that take it so.
#pragma once

#include <span>
#include <string_view>

namespace potamop::web {

struct File {
  std::string_view name;          // e.g. "viewer.js"
  std::string_view content_type;  // e.g. "text/javascript"
  std::string_view bytes;
  std::string_view gzip;    // the same bytes packed by gzip
  std::string_view brotli;  // by Brotli; empty where the build could not
};

// Every file, in no particular order; empty when the server was built
// without the viewer (then the pages show the game-over still only).
std::span<const File> ViewerFiles();

// A name for this set of files that changes whenever any of them does
// (16 hexadecimal digits), so that an address carrying it may be kept by a
// browser for good; empty without the viewer.
std::string_view FilesVersion();

}  // namespace potamop::web
