// Frame pacing and the full-screen letterbox: plain arithmetic, kept free of
// SDL so the tests can drive it with made-up clocks and screen sizes.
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
  // Area pixel to surface pixel through the same transform. Positions in the
  // bars map outside 0..319 / 0..239; nothing is clamped.
  int ToSurfaceX(int area_x) const;
  int ToSurfaceY(int area_y) const;
};

}  // namespace potamop
