#include "platform/sdl_window.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_canvas.h"

namespace potamop {

namespace {

constexpr char kCaption[] = "ポタモップ";

// Set by SIGINT, SIGTERM and SIGHUP: the game then shuts down as if closed.
volatile std::sig_atomic_t g_quit_signal = 0;

extern "C" void OnQuitSignal(int) { g_quit_signal = 1; }

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// SDL's modifiers, keys and buttons in the game's terms (platform/keys.h).
constexpr struct {
  Uint16 mod;
  ShiftFlags flag;
} kModifiers[] = {{KMOD_SHIFT, ssShift}, {KMOD_ALT, ssAlt}, {KMOD_CTRL, ssCtrl}};

constexpr struct {
  SDL_Keycode sym;
  std::uint16_t key;
} kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},     {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},     {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},         {SDLK_RALT, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},      {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},         {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},       {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},     {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_0, VK_NUMPAD0},      {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},       {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
};

constexpr struct {
  Uint8 sdl;
  MouseButton button;
} kButtons[] = {{SDL_BUTTON_LEFT, MouseButton::Left},
                {SDL_BUTTON_RIGHT, MouseButton::Right},
                {SDL_BUTTON_MIDDLE, MouseButton::Middle}};

unsigned ShiftFromMod(Uint16 mod) {
  unsigned shift = 0;
  for (const auto& m : kModifiers) {
    if (mod & m.mod) shift |= m.flag;
  }
  return shift;
}

// Letters, digits, F1..F12 and the keypad's digits come in runs; every other
// key is looked up. Keys without a code get 0, which the game matches with
// nothing.
std::uint16_t VirtualKey(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<std::uint16_t>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<std::uint16_t>('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (sym - SDLK_F1));
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
  for (const auto& k : kKeys) {
    if (k.sym == sym) return k.key;
  }
  return 0;
}

}  // namespace

bool QuitSignalReceived() { return g_quit_signal != 0; }

bool HasScreen() {
  // Without a display SDL falls back to its invisible drivers; a game nobody
  // can see or quit is worse than none, unless they were asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  return (name != "offscreen" && name != "dummy") || std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// Frame statistics for measuring the pacing: switched on by the environment
// variable POTAMOP_FRAME_STATS (a benchmark aid, not a setting of the game);
// printed to stderr when the window closes.
class FrameStats {
 public:
  void Frame(std::uint64_t now, std::uint64_t ticks_per_second) {
    if (frames_ == 0) {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      first_frame_ns_ = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    } else {
      intervals_ms_.push_back(static_cast<double>(now - last_) * 1000.0 /
                              static_cast<double>(ticks_per_second));
      // The frame timer's LagCount: whole milliseconds between frames.
      const std::uint64_t lag = now * 1000 / ticks_per_second - last_ * 1000 / ticks_per_second;
      ++lags_[lag == 16 ? 0 : lag == 17 ? 1 : 2];
    }
    last_ = now;
    ++frames_;
    // CPU time is split after frame 1 (start-up) and after frame 442 (the
    // intro: one set-up frame and 441 frames of the logo).
    if (frames_ == 1) cpu_after_first_ = CpuMicros();
    if (frames_ == 442) cpu_after_intro_ = CpuMicros();
  }

  void Print() const {
    const double end_cpu = CpuMicros();
    double sum = 0, max = 0, min = 1e9;
    for (double v : intervals_ms_) {
      sum += v;
      max = std::max(max, v);
      min = std::min(min, v);
    }
    const double n = static_cast<double>(intervals_ms_.size());
    const double mean = n > 0 ? sum / n : 0;
    double var = 0;
    for (double v : intervals_ms_) var += (v - mean) * (v - mean);
    const double sd = n > 1 ? std::sqrt(var / (n - 1)) : 0;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::fprintf(stderr, "frames %ld\n", frames_);
    std::fprintf(stderr, "first_frame_realtime_ns %lld\n", first_frame_ns_);
    std::fprintf(stderr, "mean_fps %.3f\n", mean > 0 ? 1000.0 / mean : 0.0);
    std::fprintf(stderr, "interval_ms_mean %.4f stddev %.4f min %.4f max %.4f\n", mean, sd, n > 0 ? min : 0.0,
                 max);
    if (frames_ > 442) {
      std::fprintf(stderr, "cpu_us_per_frame_intro %.1f\n", (cpu_after_intro_ - cpu_after_first_) / 441.0);
      std::fprintf(stderr, "cpu_us_per_frame_after_intro %.1f\n",
                   (end_cpu - cpu_after_intro_) / static_cast<double>(frames_ - 442));
    }
    std::fprintf(stderr, "lag_ms 16: %ld 17: %ld other: %ld\n", lags_[0], lags_[1], lags_[2]);
    std::fprintf(stderr, "peak_rss_kb %ld\n", ru.ru_maxrss);
  }

 private:
  static double CpuMicros() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
  }

  long frames_ = 0;
  std::uint64_t last_ = 0;
  long long first_frame_ns_ = 0;
  double cpu_after_first_ = 0, cpu_after_intro_ = 0;
  std::vector<double> intervals_ms_;
  long lags_[3] = {0, 0, 0};  // LagCount 16, 17, anything else
};

SdlWindow::SdlWindow(ErrorReporter& errors, int scale)
    : errors_(errors), back_(std::make_unique<Surface>()), scale_(scale), ticks_per_second_(0), pacer_(1) {
  // Our own handlers: SIGHUP too, and none of them ever ends the process.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window surface is drawn into directly, not through an OpenGL texture
  // (SDL's default on X11), which would load the GL driver even for the
  // software renderer and the error box.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    throw std::runtime_error(std::string("no display: ") + SDL_GetError());
  }
  if (!HasScreen()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    throw std::runtime_error("no display: neither X11 nor Wayland could be opened");
  }
  InstallQuitSignals();
  ticks_per_second_ = SDL_GetPerformanceFrequency();
  pacer_ = FramePacer(ticks_per_second_, 60);
  if (std::getenv("POTAMOP_FRAME_STATS") != nullptr) stats_ = std::make_unique<FrameStats>();

  // Not resizable: fixed size, no maximise button; minimising stays allowed.
  // On a HiDPI desktop the drawing area has the screen's full pixels.
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Surface::kWidth,
                             Surface::kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    throw std::runtime_error("cannot create the window: " + why);
  }
  try {
    canvas_ = MakeFontCanvas();
  } catch (...) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    throw;
  }
}

SdlWindow::~SdlWindow() {
  if (stats_) stats_->Print();
  FinaliseDisplay();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
}

void SdlWindow::Show() {
  SDL_Rect usable{0, 0, Surface::kWidth, Surface::kHeight};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetDisplayUsableBounds(index, &usable) != 0) {
    usable = SDL_Rect{0, 0, Surface::kWidth, Surface::kHeight};
  }
  // Pixels per point, measured on the window itself: 1 but on HiDPI desktops.
  int w = 0, h = 0, px_w = 0, px_h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &px_w, &px_h);
  const int pixels_per_point = w > 0 ? std::max(1, (px_w + w / 2) / w) : 1;
  const WindowScale size = WindowScale::Choose(scale_, usable.w, usable.h, pixels_per_point);
  SDL_SetWindowSize(window_, size.w, size.h);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window_);
}

void SdlWindow::Hide() { SDL_HideWindow(window_); }

bool SdlWindow::MakeTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               Surface::kWidth, Surface::kHeight);
  return texture_ != nullptr;
}

bool SdlWindow::InitialiseDisplay() {
  if (renderer_ == nullptr) {
    // The renderer is chosen by the screen. A screen that reports no refresh
    // rate (a virtual one such as Xvfb) has no vertical blank to wait for, and
    // its OpenGL is a software rasteriser: there SDL's window-surface renderer
    // is far lighter (18 MB and 28 ms to the first frame against 100 MB and
    // 100 ms). Real screens get the accelerated renderer, which scales the
    // picture for free in full screen, synced to the vertical blank at 60 Hz.
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    const int hz = (index >= 0 && SDL_GetDesktopDisplayMode(index, &mode) == 0) ? mode.refresh_rate : 0;
    Uint32 flags = hz > 0 ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (hz == 60) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ == nullptr && hz > 0) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      errors_.ShowError(std::string("cannot draw in the window: ") + SDL_GetError());
      return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // The software renderer claims vsync without having any: trust only a
    // vsync that was asked for and granted by another renderer.
    vsync_ = (flags & SDL_RENDERER_PRESENTVSYNC) && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
             !(info.flags & SDL_RENDERER_SOFTWARE);
  }
  if (!MakeTexture()) {
    errors_.ShowError(std::string("cannot make the back surface: ") + SDL_GetError());
    return false;
  }
  // A new back surface comes with a fresh canvas: default settings.
  back_->Clear();
  canvas_->SetFontSize(9);
  canvas_->SetFontColor(clBlack);
  canvas_->SetBrushStyle(BrushStyle::Solid);
  canvas_->SetBrushColor(clWhite);
  lost_ = false;
  initialised_ = true;
  restart_pacing_ = true;
  return true;
}

void SdlWindow::FinaliseDisplay() {
  initialised_ = false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool SdlWindow::SwitchFullScreen() {
  full_screen_ = !full_screen_;
  if (full_screen_) {
    SDL_GetWindowPosition(window_, &stored_x_, &stored_y_);
    SDL_GetWindowSize(window_, &stored_w_, &stored_h_);
    placement_stored_ = true;
  }
  // Intended: the pointer is hidden over the drawing area from the first
  // switch on, in full screen and back in the window.
  SDL_ShowCursor(SDL_DISABLE);
  if (SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "full-screen switch: %s\n", SDL_GetError());
    errors_.ShowError("ディスプレイモードを変更できません (320x240 8bit)");
    return false;
  }
  if (!full_screen_ && placement_stored_) {  // back to the same size and place
    SDL_SetWindowSize(window_, stored_w_, stored_h_);
    AwaitWindowFrame();
    SDL_SetWindowPosition(window_, stored_x_, stored_y_);
    placement_stored_ = false;
  }
  return InitialiseDisplay();
}

void SdlWindow::AwaitWindowFrame() {
  // Back from full screen the window manager puts its frame round the window
  // again. A position set before SDL knows the frame lands off by the frame's
  // size, so wait for it a little (not at all without a window manager that
  // says it draws frames).
  const Uint64 until = SDL_GetTicks64() + 250;
  while (SDL_GetTicks64() < until) {
    SDL_PumpEvents();
    int top = 0;
    if (SDL_GetWindowBordersSize(window_, &top, nullptr, nullptr, nullptr) != 0 || top > 0) return;
    SDL_Delay(5);
  }
}

bool SdlWindow::CanDraw() {
  if (!initialised_ || renderer_ == nullptr) return false;
  if (lost_ || texture_ == nullptr) {
    // The renderer lost its textures (device reset): make them again.
    if (!MakeTexture()) return false;
    lost_ = false;
  }
  return true;
}

void SdlWindow::Flip() {
  if (!CanDraw()) return;
  Present();
}

void SdlWindow::Present() {
  SDL_UpdateTexture(texture_, nullptr, back_->Pixels(), Surface::kWidth * 4);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Letterbox box = Letterbox::Fit(w, h);
  if (box.w != w || box.h != h) {  // bars: black
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dst{box.x, box.y, box.w, box.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

bool SdlWindow::TakeFullScreenRequest() {
  const bool requested = fullscreen_requested_;
  fullscreen_requested_ = false;
  return requested;
}

bool SdlWindow::QuitRequested() const { return quit_requested_ || g_quit_signal != 0; }

std::uint64_t SdlWindow::NowMs() const {
  const std::uint64_t c = SDL_GetPerformanceCounter();
  return c / ticks_per_second_ * 1000 + c % ticks_per_second_ * 1000 / ticks_per_second_;
}

unsigned SdlWindow::MouseShift() const { return ShiftFromMod(static_cast<Uint16>(SDL_GetModState())); }

void SdlWindow::HandleEvents(WindowEvents& sink) {
  SDL_Event e;
  while (!QuitRequested() && SDL_PollEvent(&e)) Handle(e, sink);
}

void SdlWindow::WaitIdle(WindowEvents& sink) {
  restart_pacing_ = true;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, 100)) Handle(e, sink);
}

bool SdlWindow::WaitForFrame(WindowEvents& sink) {
  std::uint64_t now = SDL_GetPerformanceCounter();
  if (restart_pacing_) {
    pacer_.Restart(now);
    restart_pacing_ = false;
  }
  std::uint64_t due = pacer_.Due();
  // With vsync the present itself waits for the blank: start the frame a
  // little early so that wait decides the moment.
  if (vsync_) due -= std::min(due, ticks_per_second_ * 3 / 1000);
  const std::uint64_t ms = ticks_per_second_ / 1000;
  while (now < due) {
    const std::uint64_t left = due - now;
    if (left > 3 * ms) {
      // Sleep in the event wait, so input is handled as it comes.
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(left / ms) - 2)) {
        Handle(e, sink);
        return false;
      }
      if (QuitRequested()) return false;
    } else if (left > ms / 10) {
      std::this_thread::sleep_for(
          std::chrono::nanoseconds((left - ms / 15) * 1000000000 / ticks_per_second_));
    }
    // A sleep wakes some 50 µs late: the last 70 µs or so are spun away.
    now = SDL_GetPerformanceCounter();
  }
  pacer_.FrameStarted(now);
  if (stats_) stats_->Frame(now, ticks_per_second_);
  return true;
}

void SdlWindow::Handle(const SDL_Event& e, WindowEvents& sink) {
  const Uint32 id = SDL_GetWindowID(window_);
  switch (e.type) {
    case SDL_QUIT:
      quit_requested_ = true;
      break;
    case SDL_WINDOWEVENT: {
      if (e.window.windowID != id) break;
      const bool was_active = focused_ && !minimised_;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_requested_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
          minimised_ = false;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // While no frames run, the last frame is shown again.
          if (CanDraw()) Present();
          break;
        default:
          break;
      }
      const bool active = focused_ && !minimised_;
      if (active != was_active) sink.ActiveChanged(active);
      break;
    }
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture) sink.AudioDevicesChanged(e.type == SDL_AUDIODEVICEREMOVED);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      lost_ = true;
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.windowID != id) break;
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      const Letterbox box = Letterbox::Fit(w, h);
      sink.MouseMove(MouseShift(), box.ToSurfaceX(e.motion.x), box.ToSurfaceY(e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.windowID != id) break;
      const auto* known = std::find_if(std::begin(kButtons), std::end(kButtons),
                                       [&](const auto& b) { return b.sdl == e.button.button; });
      if (known == std::end(kButtons)) break;  // other buttons count as no button
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      const Letterbox box = Letterbox::Fit(w, h);
      sink.MouseDown(known->button, MouseShift(), box.ToSurfaceX(e.button.x), box.ToSurfaceY(e.button.y));
      break;
    }
    case SDL_KEYDOWN: {
      if (e.key.windowID != id) break;
      std::uint16_t key = VirtualKey(e.key.keysym.sym);
      const unsigned shift = ShiftFromMod(e.key.keysym.mod);
      sink.KeyDown(key, shift);
      // The system's own handling of an unconsumed Alt+F4: close the window
      // (window managers usually take the key before it gets here).
      if (key == VK_F4 && (shift & ssAlt)) quit_requested_ = true;
      break;
    }
    default:
      break;
  }
}

}  // namespace potamop
