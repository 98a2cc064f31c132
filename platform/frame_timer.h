// The frame timer: on or off, paused while the game's window is inactive,
// and per firing the elapsed milliseconds (LagCount) and the measured rate.
// Time comes in from outside as a monotonic millisecond count, so the bench
// can feed it a scripted clock.
#pragma once

#include <cstdint>

namespace potamop {

class FrameTimer {
 public:
  bool Enabled() const { return enabled_; }
  bool Active() const { return active_; }
  // Frames run while the timer is on and the application is active.
  bool Running() const { return enabled_ && active_; }

  // Turning on (or resuming while on) restarts the elapsed-time measure.
  void SetEnabled(bool on, std::uint64_t now_ms);
  void SetActive(bool active, std::uint64_t now_ms);

  // One firing at `now_ms`: updates the measured rate and returns LagCount,
  // the milliseconds since the previous firing (or the restart), at least 1.
  std::int32_t Fire(std::uint64_t now_ms);

  std::int32_t MeasuredFps() const { return measured_fps_; }

 private:
  void Restart(std::uint64_t now_ms);

  bool enabled_ = false;
  bool active_ = true;  // the application counts as active from its start
  std::uint64_t last_fire_ms_ = 0;
  std::uint64_t last_measure_ms_ = 0;
  std::int64_t fired_ = 0;
  std::int32_t measured_fps_ = 0;
};

}  // namespace potamop
