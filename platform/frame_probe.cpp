/*
 * Turns timestamps handed in from outside into interval and latency samples and prints their
 * percentiles to stderr. Started and Flipped each remember their previous time and store the
 * difference in milliseconds, while PointerHandled leaves a stamp that the next Flipped consumes.
 * CueProbe works alike for sounds: Requested queues start times and Mixed drains the queue.
 * Samples are only collected along the way; Print filters and ranks them through Spread::Of.
 */
#include "platform/frame_probe.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace potamop {

namespace {

// Longer intervals count as pauses; one of exactly 100 ms still belongs to the pacing.
constexpr double kPauseMs = 100;

// User plus system time of the whole process, all threads included, so only differences between
// two calls tell what a stretch of frames cost.
double CpuMicros() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

}  // namespace

// The sample comes by value, so sorting works on a copy and the caller's vector keeps its order of
// arrival.
Spread Spread::Of(std::vector<double> values) {
  Spread s;
  s.n = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  // Adding 0.999999 before the cut rounds up: with 10 values p50 gives k = 5, the fifth smallest,
  // and p99 gives 10.899999, so k = 10, the largest.
  const auto rank = [&](double p) {
    // Nearest rank: the smallest value with at least p of the sample at or below it.
    auto k = static_cast<std::size_t>(p * static_cast<double>(values.size()) + 0.999999);
    return values[std::clamp<std::size_t>(k, 1, values.size()) - 1];
  };
  s.p1 = rank(0.01);
  s.p50 = rank(0.50);
  s.p99 = rank(0.99);
  s.max = values.back();
  return s;
}

std::unique_ptr<FrameProbe> FrameProbe::FromEnvironment() {
  // Only the presence of a variable counts, so a value of "0" switches the probe on too.
  const bool latency = std::getenv("POTAMOP_LATENCY_PROBE") != nullptr;
  if (!latency && std::getenv("POTAMOP_FRAME_STATS") == nullptr) return nullptr;
  return std::make_unique<FrameProbe>(latency);
}

void FrameProbe::Started(std::uint64_t now_ns) {
  // Zero stands for "no start yet": the first call only records its time.
  if (last_start_ns_ != 0) start_intervals_ms_.push_back(static_cast<double>(now_ns - last_start_ns_) / 1e6);
  last_start_ns_ = now_ns;
}

void FrameProbe::Flipped(std::uint64_t now_ns) {
  // The first flip has no predecessor and yields no interval; it takes the wall-clock time
  // instead, which now_ns, being monotonic, cannot give.
  if (frames_ == 0) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    first_frame_realtime_ns_ = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  } else {
    intervals_ms_.push_back(static_cast<double>(now_ns - last_flip_ns_) / 1e6);
  }
  last_flip_ns_ = now_ns;
  ++frames_;
  // CPU time is split after frame 1 (start-up) and after frame 442 (the
  // intro: one set-up frame and 441 frames of the logo).
  if (frames_ == 1) cpu_after_first_ = CpuMicros();
  if (frames_ == 442) cpu_after_intro_ = CpuMicros();
  if (pointer_pending_) {
    // Both clocks count monotonic milliseconds; the server's in 32 bits.
    const auto now_ms32 = static_cast<std::uint32_t>(now_ns / 1000000);
    // Unsigned subtraction survives the 32-bit wrap: stamp 4294967290 and now 4 give 10. The
    // signed cast turns a stamp slightly ahead of now into a small negative number rather than a
    // huge one.
    const auto whole_ms = static_cast<std::int32_t>(now_ms32 - pointer_ms_);
    // The fraction of the current millisecond is added back; the stamp has none, so a result may
    // be up to 1 ms too long.
    input_ms_.push_back(static_cast<double>(whole_ms) + static_cast<double>(now_ns % 1000000) / 1e6);
    pointer_pending_ = false;
  }
}

void FrameProbe::PointerHandled(std::uint32_t server_ms) {
  // Only the last move before a frame is drawn; earlier ones never show.
  pointer_pending_ = true;
  pointer_ms_ = server_ms;
}

void FrameProbe::Print() const {
  const double end_cpu = CpuMicros();
  // Frames stop while the window is inactive; such pauses are not intervals
  // of the pacing.
  std::vector<double> running, starts;
  double sum = 0;
  for (double v : intervals_ms_) {
    if (v > kPauseMs) continue;
    running.push_back(v);
    sum += v;
  }
  for (double v : start_intervals_ms_) {
    if (v <= kPauseMs) starts.push_back(v);
  }
  const Spread iv = Spread::Of(running);
  const Spread st = Spread::Of(starts);
  const double mean = iv.n > 0 ? sum / static_cast<double>(iv.n) : 0;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::fprintf(stderr, "frames %ld\n", frames_);
  std::fprintf(stderr, "first_frame_realtime_ns %lld\n", first_frame_realtime_ns_);
  std::fprintf(stderr, "cpu_ms_to_first_frame %.1f\n", cpu_after_first_ / 1000.0);
  std::fprintf(stderr, "mean_fps %.3f\n", mean > 0 ? 1000.0 / mean : 0.0);
  std::fprintf(stderr, "interval_ms_mean %.4f p1 %.4f p50 %.4f p99 %.4f max %.4f\n", mean, iv.p1, iv.p50,
               iv.p99, iv.max);
  std::fprintf(stderr, "start_interval_ms p1 %.4f p50 %.4f p99 %.4f max %.4f\n", st.p1, st.p50, st.p99,
               st.max);
  std::fprintf(stderr, "pauses %zu\n", intervals_ms_.size() - running.size());
  // The five longest intervals (pauses aside) and the flip each ended at.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < intervals_ms_.size(); ++i) {
    if (intervals_ms_[i] <= kPauseMs) order.push_back(i);
  }
  const std::size_t shown = std::min<std::size_t>(5, order.size());
  // Indices are sorted instead of values, so that each interval can still be traced to its frame.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                    [&](std::size_t a, std::size_t b) { return intervals_ms_[a] > intervals_ms_[b]; });
  std::fprintf(stderr, "longest_intervals_ms_at_frame");
  // Interval 0 lies between flips 1 and 2, so interval i ended at flip i + 2.
  for (std::size_t k = 0; k < shown; ++k)
    std::fprintf(stderr, " %.1f@%zu", intervals_ms_[order[k]], order[k] + 2);
  std::fprintf(stderr, "\n");
  // Past frame 442 both CPU marks are set and the second divisor is at least 1.
  if (frames_ > 442) {
    std::fprintf(stderr, "cpu_us_per_frame_intro %.1f\n", (cpu_after_intro_ - cpu_after_first_) / 441.0);
    std::fprintf(stderr, "cpu_us_per_frame_after_intro %.1f\n",
                 (end_cpu - cpu_after_intro_) / static_cast<double>(frames_ - 442));
  }
  // Linux gives ru_maxrss in kilobytes; some other systems use bytes.
  std::fprintf(stderr, "peak_rss_kb %ld\n", ru.ru_maxrss);
  if (latency_) {
    const Spread in = Spread::Of(input_ms_);
    std::fprintf(stderr, "input_to_screen_ms n %zu p50 %.2f p99 %.2f max %.2f\n", in.n, in.p50, in.p99,
                 in.max);
  }
}

std::unique_ptr<CueProbe> CueProbe::FromEnvironment() {
  if (std::getenv("POTAMOP_LATENCY_PROBE") == nullptr) return nullptr;
  return std::make_unique<CueProbe>();
}

// The reserved capacities are also the limits that Requested and Mixed test, so neither push_back
// reallocates; whatever exceeds them is dropped without notice.
CueProbe::CueProbe() {
  pending_.reserve(64);
  ms_.reserve(1 << 16);
}

void CueProbe::Requested(std::uint64_t now_ns) {
  if (pending_.size() < pending_.capacity()) pending_.push_back(now_ns);
}

void CueProbe::Mixed(std::uint64_t now_ns) {
  for (std::uint64_t t : pending_) {
    if (ms_.size() < ms_.capacity()) ms_.push_back(static_cast<double>(now_ns - t) / 1e6);
  }
  // Clearing keeps the capacity, on which the test in Requested depends.
  pending_.clear();
}

void CueProbe::Print() const {
  const Spread s = Spread::Of(ms_);
  std::fprintf(stderr, "cue_to_sound_ms n %zu p50 %.2f p99 %.2f max %.2f\n", s.n, s.p50, s.p99, s.max);
}

}  // namespace potamop
