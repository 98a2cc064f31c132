/*
 * Keeps two marks on a clock passed in by the caller: the last firing, for the lag, and the start
 * of the current rate measurement. Only a real change to on or to active restarts them; Fire moves
 * them on and does not test Running itself.
 */
#include "platform/frame_timer.h"

#include <cmath>
#include <limits>

namespace potamop {

void FrameTimer::Restart(std::uint64_t now_ms) {
  last_fire_ms_ = now_ms;
  // A pause restarts the time since the last measurement but keeps the count.
  last_measure_ms_ = now_ms;
}

void FrameTimer::SetEnabled(bool on, std::uint64_t now_ms) {
  if (on && !enabled_) Restart(now_ms);
  enabled_ = on;
}

void FrameTimer::SetActive(bool active, std::uint64_t now_ms) {
  if (active && !active_) Restart(now_ms);
  active_ = active;
}

std::int32_t FrameTimer::Fire(std::uint64_t now_ms) {
  const std::uint64_t since_measure = now_ms - last_measure_ms_;
  ++fired_;
  if (since_measure >= 1000) {
    // 61 firings in 1016 ms give 60.04, stored as 60.
    measured_fps_ = static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(fired_) * 1000.0 / static_cast<double>(since_measure)));
    fired_ = 0;
    last_measure_ms_ = now_ms;
  }
  std::uint64_t lag = now_ms - last_fire_ms_;
  last_fire_ms_ = now_ms;
  if (lag < 1) lag = 1;
  if (lag > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    lag = std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(lag);
}

}  // namespace potamop
