// What the game needs of the platform, one small interface each. The window
// (app/main.cpp) and the replay bench provide these; the game, the scores and
// the main window's handlers see only these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/text_canvas.h"

namespace potamop {

class ImageList;

// Local date and time, as the clock shows it.
struct DateTime {
  int year = 2000;  // e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime LocalNow() = 0;
  // Milliseconds since midnight, universal time: the generator's seed at start.
  virtual std::uint32_t MillisecondsSinceMidnightUtc() = 0;
};

// The display: the back surface with its canvas, the can-draw test and the flip.
class Display {
 public:
  virtual ~Display() = default;
  // True when a frame can be drawn; restores lost surfaces first.
  virtual bool CanDraw() = 0;
  virtual Surface& BackSurface() = 0;
  virtual TextCanvas& Canvas() = 0;
  // Shows the finished back surface.
  virtual void Flip() = 0;
};

// The sound device and its wave list.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // The device opened and its buffers were made.
  virtual bool Ready() const = 0;
  // Starts wave item `item` (0..7) without waiting; copies of one item overlap.
  virtual void Play(int item) = 0;
};

// The two key procedures that belong to the window, and whether the game
// was asked to end (a quit request or a signal) before the loop saw it.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void ToggleFullScreen() = 0;
  virtual void QuitProgram() = 0;
  virtual bool QuitRequested() const { return false; }
};

// Shows an error box (the window) or prints an `error:` line (the bench).
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void ShowError(const std::string& message) = 0;
};

}  // namespace potamop
