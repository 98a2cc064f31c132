// The headless platform the bench runs the game on: a scripted clock, a
// display whose flip shows nothing, a silent sound device, a shell that ends
// the run or re-initialises the display, and errors printed to stderr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/services.h"
#include "platform/text_canvas.h"

namespace potamop::replay {

// Whole seconds from 0001-01-01 00:00:00 of a date and time, and back
// (proleptic Gregorian calendar, no time zones: the script gives local time).
std::int64_t SecondsFromDateTime(const DateTime& t);
DateTime DateTimeFromSeconds(std::int64_t seconds);

class ScriptedClock : public Clock {
 public:
  ScriptedClock(const DateTime& start, std::uint32_t seed)
      : start_ms_(SecondsFromDateTime(start) * 1000), seed_(seed) {}
  DateTime LocalNow() override { return DateTimeFromSeconds((start_ms_ + elapsed_ms_) / 1000); }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return seed_; }
  // Moves the clock on by one frame's LagCount, milliseconds.
  void Advance(std::int64_t ms) { elapsed_ms_ += ms; }

 private:
  std::int64_t start_ms_;
  std::int64_t elapsed_ms_ = 0;
  std::uint32_t seed_;
};

class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(std::unique_ptr<TextCanvas> canvas) : canvas_(std::move(canvas)) {}
  bool CanDraw() override { return can_draw; }
  Surface& BackSurface() override { return surface_; }
  TextCanvas& Canvas() override { return *canvas_; }
  void Flip() override {
    ++flips;
    if (on_flip) on_flip(surface_);
  }
  // A display initialisation: a fresh, black back surface. The canvas and
  // its glyph cache stay, as in the window; its settings carry over, which
  // no screen notices since each sets what it uses before it writes.
  void Reinitialize() { surface_.Clear(); }

  bool can_draw = true;
  long long flips = 0;
  std::function<void(const Surface&)> on_flip;  // sees the finished frame

 private:
  Surface surface_;
  std::unique_ptr<TextCanvas> canvas_;
};

class SilentSound : public SoundDevice {
 public:
  explicit SilentSound(bool ready) : ready_(ready) {}
  bool Ready() const override { return ready_; }
  void Play(int /*item*/) override { ++started; }
  long long started = 0;

 private:
  bool ready_;
};

// Alt+F8 and Escape. The two callbacks are set once the main window exists.
class HeadlessShell : public Shell {
 public:
  void ToggleFullScreen() override {
    if (toggle) toggle();
  }
  void QuitProgram() override { quit_requested = true; }
  std::function<void()> toggle;
  bool quit_requested = false;
};

class StderrErrors : public ErrorReporter {
 public:
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    ++shown;
  }
  int shown = 0;
};

}  // namespace potamop::replay
