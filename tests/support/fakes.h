// Stand-ins for the platform in unit tests: a canvas that records what is
// written (with a simple fixed-advance metric), a settable clock, a sound
// device that records what it starts, a display over a plain surface, and a
// shell that counts its calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/text_canvas.h"

namespace potamop::testing {

struct TextCall {
  int x, y;
  std::string text;
  int points;
  TColor color;
  BrushStyle brush;
  TColor brush_color;
};

// Every code point advances half the font's pixel height; cells are the
// font's pixel height tall. Texts are recorded, not drawn.
class RecordingCanvas : public TextCanvas {
 public:
  int TextWidth(std::string_view utf8) override;
  int TextHeight() override { return FontPixels(FontSize()); }
  void TextOut(Surface& surface, int x, int y, std::string_view utf8) override;

  std::vector<TextCall> calls;
  // The first call whose text equals `text`, or nullptr.
  const TextCall* Find(std::string_view text) const;
};

class FakeClock : public Clock {
 public:
  DateTime LocalNow() override {
    ++reads;
    return now;
  }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return ms_since_midnight; }

  DateTime now{2026, 12, 16, 9, 30, 0};
  std::uint32_t ms_since_midnight = 0;
  int reads = 0;
};

class FakeSound : public SoundDevice {
 public:
  bool Ready() const override { return ready; }
  void Play(int item) override { played.push_back(item); }

  bool ready = true;
  std::vector<int> played;
};

class FakeDisplay : public Display {
 public:
  bool CanDraw() override { return can_draw; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return canvas; }
  void Flip() override { ++flips; }

  bool can_draw = true;
  int flips = 0;
  Surface surface;
  RecordingCanvas canvas;
};

class FakeShell : public Shell {
 public:
  void ToggleFullScreen() override { ++toggles; }
  void QuitProgram() override { ++quits; }
  int toggles = 0;
  int quits = 0;
};

}  // namespace potamop::testing
