/*
 * Text width comes from counting UTF-8 code points, and each write is logged with the font and
 * brush then in force.
 */
#include "tests/support/fakes.h"

namespace potamop::testing {

namespace {
int CodePoints(std::string_view s) {
  int n = 0;
  // Continuation bytes (10xxxxxx) are skipped, so "é" counts once, not twice.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

int RecordingCanvas::TextWidth(std::string_view utf8) {
  return CodePoints(utf8) * (FontPixels(FontSize()) / 2);
}

void RecordingCanvas::TextOut(Surface& surface, int x, int y, std::string_view utf8) {
  if (Brush() == BrushStyle::Solid) {
    surface.FillRect(x, y, TextWidth(utf8), TextHeight(), PixelFromColor(BrushColor()));
  }
  calls.push_back({x, y, std::string(utf8), FontSize(), FontColor(), Brush(), BrushColor()});
}

// The pointer goes into `calls`, so a later TextOut may invalidate it.
const TextCall* RecordingCanvas::Find(std::string_view text) const {
  for (const auto& c : calls) {
    if (c.text == text) return &c;
  }
  return nullptr;
}

}  // namespace potamop::testing
