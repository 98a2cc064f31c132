// What the browser builds of the game share (the viewer, web/viewer.cpp,
// and the game itself, web/play.cpp): the text canvas that hands each text
// to the page's script to write in the browser's typeface, the display and
// sound device a frame sees, and the layout of what the script reads from
// the module's memory, pinned here and given out as JSON.
//
// The script (web/script/bridge.js) reads text commands, the surface's
// pixels and the C library's output buffers straight from the module's
// memory, by the numbers in its table (LAYOUT). A change here must change
// them there: the asserts pin them, and kLayout gives them to the script,
// which checks its table against them before it runs a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/surface.h"
#include "platform/text_canvas.h"
#include "web/imports.h"

#include <wasi/api.h>

extern "C" {
// Width in pixels of a UTF-8 text in the game's typeface at `pixels`.
POTAMOP_IMPORT(text_width) int potamop_text_width(const char* utf8, int bytes, int pixels);
// Height in pixels of a text cell at `pixels`.
POTAMOP_IMPORT(text_height) int potamop_text_height(int pixels);
}

namespace potamop::web {

// One text of the frame, for the script to write over the surface, in the
// order the frame wrote them.
struct TextCommand {
  std::int32_t x, y;
  std::int32_t pixels;       // the character height
  std::uint32_t color;       // 0x00RRGGBB
  std::int32_t solid;        // 1: the cell filled with `brush` first
  std::uint32_t brush;       // 0x00RRGGBB
  std::uint32_t at, length;  // the text's bytes in the frame's text buffer
};

static_assert(sizeof(TextCommand) == 32);
static_assert(offsetof(TextCommand, x) == 0 && offsetof(TextCommand, y) == 4 &&
              offsetof(TextCommand, pixels) == 8 && offsetof(TextCommand, color) == 12 &&
              offsetof(TextCommand, solid) == 16 && offsetof(TextCommand, brush) == 20 &&
              offsetof(TextCommand, at) == 24 && offsetof(TextCommand, length) == 28);
static_assert(sizeof(__wasi_ciovec_t) == 8 && offsetof(__wasi_ciovec_t, buf_len) == 4);
static_assert(Surface::kWidth == 320 && Surface::kHeight == 240 && Surface::kBytes == 4 * 320 * 240);

// Those numbers as the script's table writes them, as JSON written at
// compile time: {"TextCommand":{"size":32,"x":0,...},"ciovec":{...},...}.
class LayoutJson {
 public:
  struct Field {
    const char* name;
    std::size_t value;
  };
  constexpr LayoutJson() {
    Put("{");
    Shape("TextCommand", {{"size", sizeof(TextCommand)},
                          {"x", offsetof(TextCommand, x)},
                          {"y", offsetof(TextCommand, y)},
                          {"pixels", offsetof(TextCommand, pixels)},
                          {"color", offsetof(TextCommand, color)},
                          {"solid", offsetof(TextCommand, solid)},
                          {"brush", offsetof(TextCommand, brush)},
                          {"at", offsetof(TextCommand, at)},
                          {"length", offsetof(TextCommand, length)}});
    Put(",");
    Shape("ciovec", {{"size", sizeof(__wasi_ciovec_t)}, {"buf_len", offsetof(__wasi_ciovec_t, buf_len)}});
    Put(",");
    Shape("Surface", {{"width", Surface::kWidth},
                      {"height", Surface::kHeight},
                      {"pixel", Surface::kBytes / (Surface::kWidth * Surface::kHeight)}});
    Put("}");
  }
  const char* c_str() const { return text_; }

 private:
  constexpr void Shape(std::string_view name, std::initializer_list<Field> fields) {
    Put("\"");
    Put(name);
    Put("\":{");
    for (const Field& f : fields) {
      if (text_[size_ - 1] != '{') Put(",");
      Put("\"");
      Put(f.name);
      Put("\":");
      char digits[20] = {};
      std::size_t n = 0;
      for (std::size_t v = f.value; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
      while (n > 0) Put(std::string_view(&digits[--n], 1));
    }
    Put("}");
  }
  constexpr void Put(std::string_view s) {
    for (const char c : s) text_[size_++] = c;  // beyond text_, kLayout is no constant: no build
  }
  char text_[256] = {};
  std::size_t size_ = 0;
};
inline constexpr LayoutJson kLayout;

class WebCanvas : public TextCanvas {
 public:
  int TextWidth(std::string_view utf8) override {
    return potamop_text_width(utf8.data(), static_cast<int>(utf8.size()), FontPixels(FontSize()));
  }
  int TextHeight() override { return potamop_text_height(FontPixels(FontSize())); }
  void TextOut(Surface&, int x, int y, std::string_view utf8) override {
    texts.push_back({x, y, FontPixels(FontSize()), PixelFromColor(FontColor()), Brush() == BrushStyle::Solid,
                     PixelFromColor(BrushColor()), static_cast<std::uint32_t>(bytes.size()),
                     static_cast<std::uint32_t>(utf8.size())});
    bytes.append(utf8);
  }
  void Clear() {
    texts.clear();
    bytes.clear();
  }
  std::vector<TextCommand> texts;
  std::string bytes;
};

// The display and sound device a frame sees: able to draw unless told
// otherwise, showing nothing itself, and noting each sound the frame starts.
struct WebPlatform : Display, SoundDevice {
  bool CanDraw() override { return drew = can_draw; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return canvas; }
  void Flip() override {}
  bool Ready() const override { return sound_ready; }
  void Play(int item) override { sounds.push_back(item); }

  // A new frame: no texts written, no sounds started yet.
  void BeginFrame() {
    canvas.Clear();
    sounds.clear();
    drew = false;
  }

  Surface surface;
  WebCanvas canvas;
  bool sound_ready = false;
  bool can_draw = true;
  bool drew = false;  // the last frame's can-draw test passed
  std::vector<std::int32_t> sounds;
};

}  // namespace potamop::web
