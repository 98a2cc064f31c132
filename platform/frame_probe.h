// Measuring aids for the benchmarks, never settings of the game. Each is
// switched on by an environment variable and prints its figures to stderr
// when the window or the sound device closes:
//   POTAMOP_FRAME_STATS    frame count, rate, interval spread, CPU, memory;
//   POTAMOP_LATENCY_PROBE  also the time from each pointer move (the X
//                          server's own timestamp of the event) to the flip
//                          of the first frame drawn with it, and from each
//                          sound's start request to the audio callback that
//                          mixes its first sample.
// Switched off, the window holds no probe and each hook is one null test.
// Kept free of SDL so the tests can feed it made-up times.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace potamop {

// Percentiles of a sample, nearest rank; 0 for an empty sample.
struct Spread {
  std::size_t n = 0;
  double p1 = 0, p50 = 0, p99 = 0, max = 0;
  static Spread Of(std::vector<double> values);
};

class FrameProbe {
 public:
  // Null unless POTAMOP_FRAME_STATS or POTAMOP_LATENCY_PROBE is set.
  static std::unique_ptr<FrameProbe> FromEnvironment();
  explicit FrameProbe(bool latency) : latency_(latency) {}

  bool MeasuresLatency() const { return latency_; }
  // A frame began at `now_ns` (monotonic), when the wait for it ended: the
  // pacing itself, before drawing and the flip add their own spread.
  void Started(std::uint64_t now_ns);
  // A frame's finished picture reached the screen at `now_ns` (monotonic).
  void Flipped(std::uint64_t now_ns);
  // A pointer move stamped `server_ms` by the X server (its monotonic
  // milliseconds, 32 bits, wrapping) was handed to the game; the next flip
  // is the first to draw with it.
  void PointerHandled(std::uint32_t server_ms);

  // Input-to-screen times in milliseconds, one per pointer move drawn.
  const std::vector<double>& InputToScreenMs() const { return input_ms_; }
  void Print() const;

 private:
  bool latency_;
  long frames_ = 0;
  std::uint64_t last_flip_ns_ = 0;
  long long first_frame_realtime_ns_ = 0;
  double cpu_after_first_ = 0, cpu_after_intro_ = 0;
  std::vector<double> intervals_ms_;
  std::uint64_t last_start_ns_ = 0;
  std::vector<double> start_intervals_ms_;
  bool pointer_pending_ = false;
  std::uint32_t pointer_ms_ = 0;
  std::vector<double> input_ms_;
};

// Start request to first sample mixed, for every sound started. Both calls
// are made under the audio device's lock; Mixed never allocates.
class CueProbe {
 public:
  static std::unique_ptr<CueProbe> FromEnvironment();
  CueProbe();
  void Requested(std::uint64_t now_ns);
  // The audio callback starts mixing a buffer at `now_ns`.
  void Mixed(std::uint64_t now_ns);
  const std::vector<double>& CueToSoundMs() const { return ms_; }
  void Print() const;

 private:
  std::vector<std::uint64_t> pending_;
  std::vector<double> ms_;
};

}  // namespace potamop
