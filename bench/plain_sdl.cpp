// A plain SDL program for comparison with the game's window: the same
// 320 x 240 window, the same renderer choice, the same sound device set-up
// (22050 Hz mono, 512-sample buffers, a callback that here writes silence)
// and the same 60 fps pacing (one sleep to each frame's moment), but each
// frame only reads the input, clears a 320 x 240 surface, uploads and
// presents it. Prints the same figures as the game with POTAMOP_FRAME_STATS.
//
// usage: plain_sdl [frames] [--full]   (default 720 frames, in a window)
#include <SDL.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Reads the monotonic clock, the same one the frame loop sleeps on, so a time computed from this
// value can be used directly as an absolute wake-up time.
std::uint64_t Nanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

void Silence(void*, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<std::size_t>(bytes)); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto k = static_cast<std::size_t>(p * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(k, 1, v.size()) - 1];
}

// User plus system time of the whole process, so the audio thread's work is counted along with the
// main loop's.
double CpuMicros() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 720;
  bool full = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0)
      full = true;
    else
      frames = std::max(2, std::atoi(argv[i]));
  }
  // Hints go in before anything is created, since SDL reads the scale quality when a texture is
  // made.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  // Cuts the kernel's timer slack for this thread to 1 ns, so the sleep before each frame wakes
  // closer to its due time.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  SDL_AudioDeviceID audio = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Silence;
    SDL_AudioSpec have{};
    // The last 0 allows no changes to the format: SDL converts if the hardware differs, and the
    // callback still gets what was asked for. A failed open leaves 0, and the run goes on without
    // sound.
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
  }
  SDL_Window* window =
      SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240, SDL_WINDOW_HIDDEN);
  SDL_ShowWindow(window);
  if (full) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_DisplayMode mode{};
  SDL_GetDesktopDisplayMode(0, &mode);
  // With no refresh rate reported, the software renderer is chosen. Vsync is asked for only at
  // exactly 60 Hz, as at another rate a blocking present would pull against the 60 fps grid.
  Uint32 flags = mode.refresh_rate > 0 ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
  if (mode.refresh_rate == 60) flags |= SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 240);
  std::vector<std::uint32_t> pixels(320 * 240);

  const std::uint64_t hz = 1000000000;
  // Due times are multiplied out from this anchor instead of adding a rounded period each frame,
  // so rounding does not build up: three frames on is exactly 50,000,000 ns, where three truncated
  // periods would make 49,999,998.
  std::uint64_t anchor = Nanos();
  int anchor_frame = 0;
  std::vector<double> intervals, starts;
  std::uint64_t last = 0, last_start = 0;
  double cpu_after_first = 0;
  long long first_ns = 0;
  bool quit = false;
  for (int f = 0; f < frames && !quit; ++f) {
    std::uint64_t due = anchor + static_cast<std::uint64_t>(f - anchor_frame) * hz / 60;
    // Like the game: a frame more than one period late starts the grid afresh
    // instead of a burst of catch-up frames.
    if (Nanos() > due + hz / 60) {
      // Both halves of the anchor move together; the next frame is then due one period after this
      // moment.
      anchor = due = Nanos();
      anchor_frame = f;
    }
    const timespec until{static_cast<time_t>(due / hz), static_cast<long>(due % hz)};
    // The wake-up time is absolute, so a sleep cut short by a signal can simply be repeated
    // without lengthening the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    const std::uint64_t started = Nanos();
    if (f > 0) starts.push_back(static_cast<double>(started - last_start) / 1e6);
    last_start = started;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
    }
    std::memset(pixels.data(), 0, pixels.size() * 4);
    // Lights one pixel that moves on each frame, so successive frames differ; it wraps after
    // 76,800.
    pixels[static_cast<std::size_t>(f % (320 * 240))] = 0xFFFFFF;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect dst{0, 0, w, h};
    // Compares the output's shape with 4:3 by cross-multiplying, without fractions. At 1920 x
    // 1080, 460,800 >= 345,600, so the picture is 1440 wide with 240 left free on either side.
    if (w * 240 >= h * 320) {
      dst.w = h * 320 / 240;
      dst.x = (w - dst.w) / 2;
    } else {
      dst.h = w * 240 / 320;
      dst.y = (h - dst.h) / 2;
    }
    if (dst.w != w || dst.h != h) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
    }
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    // Taken after the present, so the intervals run from present to present, while starts holds
    // the wake-up to wake-up times.
    const std::uint64_t now = Nanos();
    // The first frame has no interval. It records the wall clock, which can be compared with a
    // time noted outside this process, and the CPU time spent so far, which is later subtracted to
    // keep start-up out of the per-frame figure.
    if (f == 0) {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      first_ns = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
      cpu_after_first = CpuMicros();
    } else {
      intervals.push_back(static_cast<double>(now - last) / 1e6);
    }
    last = now;
  }
  const double cpu = CpuMicros() - cpu_after_first;
  double sum = 0;
  for (double v : intervals) sum += v;
  const double n = static_cast<double>(intervals.size());
  const double mean = sum / n;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::fprintf(stderr, "renderer %s\n", info.name);
  std::fprintf(stderr, "audio %s\n", audio != 0 ? SDL_GetCurrentAudioDriver() : "none");
  std::fprintf(stderr, "frames %d\n", frames);
  std::fprintf(stderr, "first_frame_realtime_ns %lld\n", first_ns);
  std::fprintf(stderr, "cpu_ms_to_first_frame %.1f\n", cpu_after_first / 1000.0);
  std::fprintf(stderr, "mean_fps %.3f\n", 1000.0 / mean);
  std::fprintf(stderr, "interval_ms_mean %.4f p1 %.4f p50 %.4f p99 %.4f max %.4f\n", mean,
               Percentile(intervals, 0.01), Percentile(intervals, 0.5), Percentile(intervals, 0.99),
               Percentile(intervals, 1.0));
  std::fprintf(stderr, "start_interval_ms p1 %.4f p50 %.4f p99 %.4f max %.4f\n", Percentile(starts, 0.01),
               Percentile(starts, 0.5), Percentile(starts, 0.99), Percentile(starts, 1.0));
  std::fprintf(stderr, "cpu_us_per_frame %.1f\n", cpu / n);
  std::fprintf(stderr, "peak_rss_kb %ld\n", ru.ru_maxrss);
  if (audio != 0) SDL_CloseAudioDevice(audio);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
