// Frame pacing, the window's size and the full-screen letterbox: plain
// arithmetic, kept free of SDL so the tests can drive it with made-up clocks
// and screen sizes.
#pragma once

#include <cstdint>

namespace potamop {

// Schedules frames at exactly `fps` per second of a tick counter (the
// high-resolution counter, or milliseconds in tests). Due times lie on a
// grid anchored at the last restart, so rounding never drifts the rate.
class FramePacer {
 public:
  explicit FramePacer(std::uint64_t ticks_per_second, int fps = 60);

  // The next frame is due at once (after a pause, or when frames start).
  void Restart(std::uint64_t now);
  // Tick at which the next frame is due.
  std::uint64_t Due() const { return anchor_ + frame_ * ticks_per_second_ / fps_; }
  // A frame starts at `now`: the next one is due one grid step later. A frame
  // more than one period late re-anchors the grid at `now`, so a stall is
  // followed by a normal frame, not by a burst of catch-up frames.
  void FrameStarted(std::uint64_t now);

 private:
  std::uint64_t ticks_per_second_;
  std::uint64_t fps_;
  std::uint64_t anchor_ = 0;
  std::uint64_t frame_ = 0;  // frames since the anchor, 0..fps-1
};

// Where the 320 x 240 picture lies in a drawing area of any size: scaled to
// fill it with the 4:3 shape kept, centred, bars on the two remaining sides.
struct Letterbox {
  int x = 0, y = 0, w = 320, h = 240;  // picture rectangle in area pixels

  static Letterbox Fit(int area_w, int area_h);
  // The largest whole multiple of 320 x 240 that fits, centred: sharp
  // pixels, as the window shows the picture at any size. An area smaller
  // than 320 x 240 gets Fit's picture.
  static Letterbox FitWhole(int area_w, int area_h);
  // Area pixel to surface pixel through the same transform. Positions in the
  // bars map outside 0..319 / 0..239; nothing is clamped.
  int ToSurfaceX(int area_x) const;
  int ToSurfaceY(int area_y) const;
};

// The window's client area: a whole multiple of 320 x 240 pixels, drawn
// nearest-neighbour. Screens count in points; on a HiDPI desktop a point
// is `pixels_per_point` pixels each way.
struct WindowScale {
  int multiple = 1;
  int w = 320, h = 240;  // client area in points

  // `requested`: the player's multiple (--scale), or 0 for the screen's
  // choice: the largest whole multiple whose height stays under half the
  // usable height in pixels, so that the window with its title bar takes
  // at most half the screen (320 x 240 at 768 lines, 640 x 480 at 1080 and
  // 1440, 1280 x 960 at 2160), at least 1 and never wider than the usable
  // area.
  static WindowScale Choose(int requested, int usable_w, int usable_h, int pixels_per_point);
};

// A rectangle on the desktop, in points.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The window as the player left it: its client area (w x h points, 0 x 0
// for the screen's choice) and, when `placed`, the top-left corner of its
// frame on the desktop.
struct WindowPlacement {
  int w = 0, h = 0;
  bool placed = false;
  int x = 0, y = 0;
};

// The screen (index into `screens`, their usable areas) that shows enough of
// a window at `window` to be found and dragged: 100 x 100 points of it, or
// all of it where it is smaller. -1 when none does: the window is then to be
// brought back onto a screen.
int ScreenHolding(const ScreenRect& window, const ScreenRect* screens, int count);

}  // namespace potamop
