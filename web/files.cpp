/*
 * Pairs each embedded byte array with its size, name and content type in one table, built on the
 * first call and shared by later ones; file bytes are viewed, not copied.
 */
#include <cstddef>
#include <cstdint>

#include "web/files.h"

namespace potamop::embedded {
// Declared without a bound, an array has no length here, hence the separate sizes.
extern const std::uint8_t viewer_wasm[];
extern const std::size_t viewer_wasm_size;
extern const std::uint8_t viewer_js[];
extern const std::size_t viewer_js_size;
extern const std::uint8_t viewer_css[];
extern const std::size_t viewer_css_size;
extern const std::uint8_t viewer_font[];
extern const std::size_t viewer_font_size;
extern const std::uint8_t viewer_font_licence[];
extern const std::size_t viewer_font_licence_size;
}  // namespace potamop::embedded

namespace potamop::web {

namespace {
// The length must be explicit: a WebAssembly module begins with a zero byte, where a
// terminator-based view would stop.
std::string_view Bytes(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }
}  // namespace

std::span<const File> ViewerFiles() {
  using namespace potamop::embedded;
  // Static, since the returned span only points at this array.
  static const File files[] = {
      {"viewer.wasm", "application/wasm", Bytes(viewer_wasm, viewer_wasm_size)},
      {"viewer.js", "text/javascript; charset=utf-8", Bytes(viewer_js, viewer_js_size)},
      {"viewer.css", "text/css; charset=utf-8", Bytes(viewer_css, viewer_css_size)},
      {"viewer-font.ttf", "font/ttf", Bytes(viewer_font, viewer_font_size)},
      {"viewer-font-licence.txt", "text/plain; charset=utf-8",
       Bytes(viewer_font_licence, viewer_font_licence_size)},
  };
  return files;
}

}  // namespace potamop::web
