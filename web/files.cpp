#include <cstddef>
#include <cstdint>

#include "web/files.h"

#define POTAMOP_EMBEDDED(symbol)      \
  extern const std::uint8_t symbol[]; \
  extern const std::size_t symbol##_size;

namespace potamop::embedded {
POTAMOP_EMBEDDED(viewer_wasm)
POTAMOP_EMBEDDED(play_wasm)
POTAMOP_EMBEDDED(viewer_js)
POTAMOP_EMBEDDED(viewer_bridge_js)
POTAMOP_EMBEDDED(viewer_controls_js)
POTAMOP_EMBEDDED(viewer_hooks_js)
POTAMOP_EMBEDDED(viewer_player_js)
POTAMOP_EMBEDDED(viewer_screen_js)
POTAMOP_EMBEDDED(viewer_sound_js)
POTAMOP_EMBEDDED(viewer_words_js)
POTAMOP_EMBEDDED(viewer_css)
POTAMOP_EMBEDDED(play_js)
POTAMOP_EMBEDDED(play_game_js)
POTAMOP_EMBEDDED(play_keys_js)
POTAMOP_EMBEDDED(play_records_js)
POTAMOP_EMBEDDED(play_script_js)
POTAMOP_EMBEDDED(play_steps_js)
POTAMOP_EMBEDDED(play_storage_js)
POTAMOP_EMBEDDED(play_test_js)
POTAMOP_EMBEDDED(play_css)
POTAMOP_EMBEDDED(viewer_font)
POTAMOP_EMBEDDED(viewer_font_licence)
}  // namespace potamop::embedded

namespace potamop::web {

namespace {
std::string_view Bytes(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }
constexpr std::string_view kScript = "text/javascript; charset=utf-8";
}  // namespace

std::span<const File> ViewerFiles() {
  using namespace potamop::embedded;
  static const File files[] = {
      {"viewer.wasm", "application/wasm", Bytes(viewer_wasm, viewer_wasm_size)},
      {"play.wasm", "application/wasm", Bytes(play_wasm, play_wasm_size)},
      // The script: the page's entry, and the modules it imports.
      {"viewer.js", kScript, Bytes(viewer_js, viewer_js_size)},
      {"bridge.js", kScript, Bytes(viewer_bridge_js, viewer_bridge_js_size)},
      {"controls.js", kScript, Bytes(viewer_controls_js, viewer_controls_js_size)},
      {"hooks.js", kScript, Bytes(viewer_hooks_js, viewer_hooks_js_size)},
      {"player.js", kScript, Bytes(viewer_player_js, viewer_player_js_size)},
      {"screen.js", kScript, Bytes(viewer_screen_js, viewer_screen_js_size)},
      {"sound.js", kScript, Bytes(viewer_sound_js, viewer_sound_js_size)},
      {"words.js", kScript, Bytes(viewer_words_js, viewer_words_js_size)},
      {"viewer.css", "text/css; charset=utf-8", Bytes(viewer_css, viewer_css_size)},
      // The game page's entry and its own modules.
      {"play.js", kScript, Bytes(play_js, play_js_size)},
      {"game.js", kScript, Bytes(play_game_js, play_game_js_size)},
      {"keys.js", kScript, Bytes(play_keys_js, play_keys_js_size)},
      {"records.js", kScript, Bytes(play_records_js, play_records_js_size)},
      {"script.js", kScript, Bytes(play_script_js, play_script_js_size)},
      {"steps.js", kScript, Bytes(play_steps_js, play_steps_js_size)},
      {"storage.js", kScript, Bytes(play_storage_js, play_storage_js_size)},
      {"play_test.js", kScript, Bytes(play_test_js, play_test_js_size)},
      {"play.css", "text/css; charset=utf-8", Bytes(play_css, play_css_size)},
      {"viewer-font.ttf", "font/ttf", Bytes(viewer_font, viewer_font_size)},
      {"viewer-font-licence.txt", "text/plain; charset=utf-8",
       Bytes(viewer_font_licence, viewer_font_licence_size)},
  };
  return files;
}

}  // namespace potamop::web
