#include "platform/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XInput2.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_probe.h"
#include "platform/text_canvas.h"

namespace potamop {

namespace {

constexpr char kCaption[] = "ポタモップ";

// Set by SIGINT, SIGTERM and SIGHUP: the game then shuts down as if closed.
volatile std::sig_atomic_t g_quit_signal = 0;
// Set once the game's shut-down has begun (QuitBegun).
volatile std::sig_atomic_t g_shutting_down = 0;

// The last resort behind the quit signals: the game notices a signal at its
// next frame or within a wait of its own, always well under a second; should
// it be held somewhere else (inside the window system, say), this timer ends
// it a little before the second is up, without saving.
constexpr long kLastResortNanos = 850'000'000;
timer_t g_last_resort{};
bool g_last_resort_made = false;

extern "C" void OnLastResort(int) {
  if (g_shutting_down != 0) return;  // the table is being written: let it finish
  constexpr char kLine[] =
      "potamop: no answer to the quit signal within a second; ending without saving hisc.dat\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

extern "C" void OnQuitSignal(int) {
  if (g_quit_signal == 0 && g_last_resort_made) {
    // timer_settime is safe in a signal handler.
    itimerspec once{};
    once.it_value.tv_nsec = kLastResortNanos;
    timer_settime(g_last_resort, 0, &once, nullptr);
  }
  g_quit_signal = 1;
}

bool g_display_gone = false;
std::function<void()> g_on_display_lost;

// Xlib's handler for a broken connection. It must not return: Xlib would
// then end the process itself, before the table is saved.
extern "C" int OnXConnectionLost(void*) {
  static bool inside = false;
  if (!inside) {
    inside = true;
    g_display_gone = true;
    if (g_on_display_lost) g_on_display_lost();
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

// SDL loads libX11 itself; the handler is set in the library it loaded.
void WatchXConnection() {
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(OnXConnectionLost);
  ::dlclose(x11);  // SDL keeps it loaded
}

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  if (!g_last_resort_made) {
    struct sigaction alarm {};
    alarm.sa_handler = OnLastResort;
    sigemptyset(&alarm.sa_mask);
    sigaction(SIGALRM, &alarm, nullptr);
    sigevent notify{};
    notify.sigev_notify = SIGEV_SIGNAL;
    notify.sigev_signo = SIGALRM;
    g_last_resort_made = timer_create(CLOCK_MONOTONIC, &notify, &g_last_resort) == 0;
  }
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
    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_MINUS, VK_OEM_MINUS},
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

std::uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNanosPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The latency probe's look at the window system's events while SDL reads
// them: the only moment an XInput2 event's data, with the X server's stamp,
// still exists. Keeps the stamp of the latest pointer move.
int WatchPointerMoves(void* stamp, SDL_Event* e) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e->type != SDL_SYSWMEVENT || e->syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = e->syswm.msg->msg.x11.event;
  auto* ms = static_cast<std::uint32_t*>(stamp);
  if (x.type == MotionNotify) {
    *ms = static_cast<std::uint32_t>(x.xmotion.time);
  } else if (x.type == EnterNotify) {
    *ms = static_cast<std::uint32_t>(x.xcrossing.time);
  } else if (x.type == GenericEvent && x.xcookie.evtype == XI_Motion && x.xcookie.data != nullptr) {
    *ms = static_cast<std::uint32_t>(static_cast<const XIDeviceEvent*>(x.xcookie.data)->time);
  }
#else
  (void)stamp;
  (void)e;
#endif
  return 0;
}

// Whether the Wayland compositor named by WAYLAND_DISPLAY answers and offers
// a seat (the keyboard and pointer). SDL 2.26's Wayland driver cannot start
// without a seat (it crashes), so such a compositor is left to X11. Asked
// through libwayland-client, which SDL itself loads.
bool WaylandWithSeat() {
  struct Proxy;
  struct Interface;
  struct RegistryListener {
    void (*global)(void* data, Proxy* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
    void (*global_remove)(void* data, Proxy* registry, std::uint32_t name);
  };
  void* lib = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return false;
  const auto connect = reinterpret_cast<Proxy* (*)(const char*)>(::dlsym(lib, "wl_display_connect"));
  const auto disconnect = reinterpret_cast<void (*)(Proxy*)>(::dlsym(lib, "wl_display_disconnect"));
  const auto roundtrip = reinterpret_cast<int (*)(Proxy*)>(::dlsym(lib, "wl_display_roundtrip"));
  const auto constructor = reinterpret_cast<Proxy* (*)(Proxy*, std::uint32_t, const Interface*, ...)>(
      ::dlsym(lib, "wl_proxy_marshal_constructor"));
  const auto add_listener =
      reinterpret_cast<int (*)(Proxy*, void (**)(void), void*)>(::dlsym(lib, "wl_proxy_add_listener"));
  const auto destroy = reinterpret_cast<void (*)(Proxy*)>(::dlsym(lib, "wl_proxy_destroy"));
  const auto* registry_interface = static_cast<const Interface*>(::dlsym(lib, "wl_registry_interface"));
  bool seat = false;
  if (connect && disconnect && roundtrip && constructor && add_listener && destroy && registry_interface) {
    if (Proxy* display = connect(nullptr)) {
      constexpr std::uint32_t kGetRegistry = 1;  // wl_display.get_registry
      static const RegistryListener listener{
          [](void* data, Proxy*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::string_view(interface) == "wl_seat") *static_cast<bool*>(data) = true;
          },
          [](void*, Proxy*, std::uint32_t) {}};
      if (Proxy* registry = constructor(display, kGetRegistry, registry_interface, nullptr)) {
        add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)),
                     &seat);
        roundtrip(display);
        destroy(registry);
      }
      disconnect(display);
    }
  }
  ::dlclose(lib);
  return seat;
}

// SDL 2.26 takes X11 first wherever both run; the game takes the desktop's
// own Wayland where it is offered, unless the player chose a driver.
void PreferWayland() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || wayland[0] == '\0' || !WaylandWithSeat()) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Maps an X11 window and waits for the map to take effect, at most until
// `until` (SDL's ticks) and no longer than a quit signal. Nothing when Xlib
// cannot be reached (SDL's own show is all there is then).
std::optional<ShowOutcome> MapX11Window(SDL_Window* window, Uint64 until) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  // SDL loads libX11 itself; these are its calls.
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return std::nullopt;
  const auto map_raised = reinterpret_cast<int (*)(::Display*, ::Window)>(::dlsym(x11, "XMapRaised"));
  const auto flush = reinterpret_cast<int (*)(::Display*)>(::dlsym(x11, "XFlush"));
  const auto attributes = reinterpret_cast<Status (*)(::Display*, ::Window, XWindowAttributes*)>(
      ::dlsym(x11, "XGetWindowAttributes"));
  ::dlclose(x11);  // SDL keeps it loaded
  if (map_raised == nullptr || flush == nullptr || attributes == nullptr) return std::nullopt;
  ::Display* display = info.info.x11.display;
  const ::Window id = info.info.x11.window;
  map_raised(display, id);
  flush(display);
  for (;;) {
    XWindowAttributes now{};
    if (attributes(display, id, &now) != 0 && now.map_state != IsUnmapped) return ShowOutcome::kShown;
    if (QuitSignalReceived()) return ShowOutcome::kQuit;
    if (SDL_GetTicks64() >= until) return ShowOutcome::kWithheld;
    SDL_Delay(5);
  }
}
#endif

}  // namespace

ShowOutcome ShowWindowWithin(SDL_Window* window, std::uint64_t patience_ms) {
  // SDL's show on X11 waits for the window manager's word that the window is
  // on the screen, without limit and deaf to signals; a window manager that
  // never grants it would hold the game there for ever. So the window is
  // mapped here, with a wait of our own; SDL's show, once the window is on
  // the screen, does the rest without waiting.
#if defined(SDL_VIDEO_DRIVER_X11)
  if (const auto mapped = MapX11Window(window, SDL_GetTicks64() + patience_ms);
      mapped && *mapped != ShowOutcome::kShown)
    return *mapped;
#else
  (void)patience_ms;
#endif
  SDL_ShowWindow(window);
  return ShowOutcome::kShown;
}

bool QuitSignalReceived() { return g_quit_signal != 0; }

void QuitBegun() { g_shutting_down = 1; }

bool DisplayGone() { return g_display_gone; }

void SdlWindow::OnDisplayLost(std::function<void()> handler) { g_on_display_lost = std::move(handler); }

bool HasScreen() {
  // Without a display SDL falls back to its invisible drivers; a game nobody
  // can see or quit is worse than none, unless they were asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  return (name != "offscreen" && name != "dummy") || std::getenv("SDL_VIDEODRIVER") != nullptr;
}

SdlWindow::SdlWindow(ErrorReporter& errors, int scale)
    : errors_(errors), back_(std::make_unique<Surface>()), scale_(scale), pacer_(kNanosPerSecond, 60) {
  // Our own handlers: SIGHUP too, and none of them ever ends the process.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window surface is drawn into directly, not through an OpenGL texture
  // (SDL's default on X11), which would load the GL driver even for the
  // software renderer and the error box.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  PreferWayland();
  // Video only: the game sets no SDL timers, so SDL's timer thread is not
  // started.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    g_display_gone = true;  // the error box does not try again (and print its complaints twice)
    throw std::runtime_error(std::string("no display: ") + SDL_GetError());
  }
  if (!HasScreen()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_display_gone = true;
    throw std::runtime_error("no display: neither X11 nor Wayland could be opened");
  }
  InstallQuitSignals();
  if (std::string(SDL_GetCurrentVideoDriver()) == "x11") WatchXConnection();
  // The frame's sleep ends when it is due, not up to 50 µs later as the
  // kernel's default slack allows: no spinning is needed to hit the moment.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  probe_ = FrameProbe::FromEnvironment();
  // The pointer moves' own timestamps come only with the window system's events.
  if (probe_ && probe_->MeasuresLatency()) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&WatchPointerMoves, &pointer_server_ms_);
  }

  // Resizable, down to 320 x 240: the picture takes the largest whole
  // multiple that fits. On a HiDPI desktop the drawing area has the screen's
  // full pixels.
  window_ =
      SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Surface::kWidth,
                       Surface::kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot create the window: " + why);
  }
  canvas_ = MakeDeferredFontCanvas();
}

SdlWindow::~SdlWindow() {
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  if (probe_) {
    probe_->Print();
    SDL_DelEventWatch(&WatchPointerMoves, &pointer_server_ms_);
  }
  FinaliseDisplay();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ShowOutcome SdlWindow::Show() {
  // Pixels per point, measured on the window itself: 1 but on HiDPI desktops.
  int w = 0, h = 0, px_w = 0, px_h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &px_w, &px_h);
  const int pixels_per_point = w > 0 ? std::max(1, (px_w + w / 2) / w) : 1;
  // The screens' usable areas; the window goes back where the player left
  // it, unless that is off every screen, when it comes onto the first.
  ScreenRect screens[16];
  int count = 0;
  for (int i = 0; i < std::min(SDL_GetNumVideoDisplays(), 16); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) screens[count++] = {r.x, r.y, r.w, r.h};
  }
  if (count == 0) screens[count++] = {0, 0, Surface::kWidth, Surface::kHeight};
  int screen = -1;
  if (restored_.placed) {
    const WindowScale guess = WindowScale::Choose(scale_, screens[0].w, screens[0].h, pixels_per_point);
    screen = ScreenHolding({restored_.x, restored_.y, restored_.w > 0 ? restored_.w : guess.w,
                            restored_.h > 0 ? restored_.h : guess.h},
                           screens, count);
  }
  const ScreenRect& usable = screens[std::max(screen, 0)];
  const WindowScale once = WindowScale::Choose(1, usable.w, usable.h, pixels_per_point);
  WindowScale size = WindowScale::Choose(scale_, usable.w, usable.h, pixels_per_point);
  if (scale_ == 0 && restored_.w > 0 && restored_.h > 0) {  // as the player left it, if the screen holds it
    size.w = std::clamp(restored_.w, once.w, std::max(once.w, usable.w));
    size.h = std::clamp(restored_.h, once.h, std::max(once.h, usable.h));
  }
  SDL_SetWindowMinimumSize(window_, once.w, once.h);
  SDL_SetWindowSize(window_, size.w, size.h);
  if (screen >= 0) {
    // The frame's corner: the window manager puts the frame there.
    SDL_SetWindowPosition(window_, restored_.x, restored_.y);
  } else {
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  const ShowOutcome outcome = ShowWindowWithin(window_);
  shown_ = ever_shown_ = outcome == ShowOutcome::kShown;
  return outcome;
}

WindowPlacement SdlWindow::Placement() const {
  if (full_screen_ && placement_stored_) return stored_;
  WindowPlacement p;
  SDL_GetWindowSize(window_, &p.w, &p.h);
  int top = 0, left = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  p.x -= left;
  p.y -= top;
  p.placed = ever_shown_;
  return p;
}

void SdlWindow::Hide() { SDL_HideWindow(window_); }

bool SdlWindow::MakeTexture() {
  TakeTextureBack();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               Surface::kWidth, Surface::kHeight);
  if (texture_ == nullptr) return false;
  // A new texture holds nothing yet: the back surface as it stands, so that
  // an exposed window shows that until the next frame.
  Upload();
  lendable_ = true;
  return true;
}

void SdlWindow::Upload() { SDL_UpdateTexture(texture_, nullptr, back_->Pixels(), Surface::kWidth * 4); }

bool SdlWindow::Lent() const { return !back_->InOwnMemory(); }

void SdlWindow::LendTexture() {
  if (Lent() || !lendable_) return;
  void* memory = nullptr;
  int pitch = 0;
  // Rows of another length cannot be drawn in: the frame is uploaded instead.
  if (SDL_LockTexture(texture_, nullptr, &memory, &pitch) != 0) {
    lendable_ = false;
    return;
  }
  if (pitch != Surface::kWidth * 4) {
    SDL_UnlockTexture(texture_);
    lendable_ = false;
    return;
  }
  back_->DrawIn(static_cast<std::uint32_t*>(memory));
}

void SdlWindow::TakeTextureBack() {
  if (!Lent()) return;
  SDL_UnlockTexture(texture_);
  back_->DrawIn(nullptr);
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
  // A new back surface comes black, with a fresh canvas: default settings.
  TakeTextureBack();
  back_->Clear();
  if (!MakeTexture()) {
    errors_.ShowError(std::string("cannot make the back surface: ") + SDL_GetError());
    return false;
  }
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
  TakeTextureBack();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool SdlWindow::SwitchFullScreen() {
  full_screen_ = !full_screen_;
  if (full_screen_) {
    SDL_GetWindowPosition(window_, &stored_x_, &stored_y_);
    SDL_GetWindowSize(window_, &stored_w_, &stored_h_);
    stored_ = Placement();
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

bool SdlWindow::Ready() {
  if (!initialised_ || renderer_ == nullptr) return false;
  if (lost_ || texture_ == nullptr) {
    // The renderer lost its textures (device reset): make them again.
    if (!MakeTexture()) return false;
    lost_ = false;
  }
  return true;
}

bool SdlWindow::CanDraw() {
  if (!Ready()) return false;
  // The frame is drawn straight in the texture: no upload at the flip.
  LendTexture();
  return true;
}

void SdlWindow::Flip() {
  if (!Ready()) return;
  if (Lent()) {
    TakeTextureBack();
  } else {
    Upload();
  }
  Present();
  repaint_ = false;
  if (probe_) probe_->Flipped(MonotonicNanos());
}

Letterbox SdlWindow::PictureIn(int w, int h) const {
  // Full screen fills the screen with the shape kept; the window shows sharp
  // whole multiples at any size.
  return full_screen_ ? Letterbox::Fit(w, h) : Letterbox::FitWhole(w, h);
}

void SdlWindow::ToSurface(int x, int y, int& sx, int& sy) const {
  // The pointer comes in points, the picture lies in pixels (the same but on
  // HiDPI desktops).
  int w = 0, h = 0, px_w = 0, px_h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &px_w, &px_h);
  if (w <= 0 || h <= 0 || px_w <= 0 || px_h <= 0) {
    w = px_w = Surface::kWidth;
    h = px_h = Surface::kHeight;
  }
  const Letterbox box = PictureIn(px_w, px_h);
  sx = box.ToSurfaceX(static_cast<int>(static_cast<long long>(x) * px_w / w));
  sy = box.ToSurfaceY(static_cast<int>(static_cast<long long>(y) * px_h / h));
}

void SdlWindow::Present() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Letterbox box = PictureIn(w, h);
  if (box.w != w || box.h != h) {  // bars: black
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dst{box.x, box.y, box.w, box.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  if (note_texture_ != nullptr && NowMs() < note_until_ms_) {
    // Over the picture, enlarged with it; the frame itself is left alone.
    const SDL_Rect at{box.x + note_x_ * box.w / Surface::kWidth, box.y + kNoteTop * box.h / Surface::kHeight,
                      note_w_ * box.w / Surface::kWidth, note_h_ * box.h / Surface::kHeight};
    SDL_RenderCopy(renderer_, note_texture_, nullptr, &at);
  }
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ShowNote(const std::string& utf8) {
  if (renderer_ == nullptr) return;
  if (!note_canvas_) note_canvas_ = MakeDeferredFontCanvas();
  // Drawn apart from the back surface, with a canvas of its own, so that the
  // game's frame and its canvas's settings stay as they are.
  auto scratch = std::make_unique<Surface>();
  TextCanvas& canvas = *note_canvas_;
  try {
    canvas.SetFontSize(9);
    canvas.SetBrushStyle(BrushStyle::Clear);
    canvas.SetFontColor(clWhite);
    note_w_ = std::min(canvas.TextWidth(utf8) + 12, Surface::kWidth);
    note_h_ = std::min(canvas.TextHeight() + 6, Surface::kHeight - kNoteTop);
    canvas.TextOut(*scratch, 6, 3, utf8);
  } catch (const std::exception&) {
    return;  // no typeface: no note
  }
  note_x_ = (Surface::kWidth - note_w_) / 2;
  // A dark, see-through plate with the text on it in white.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(note_w_) * note_h_);
  for (int y = 0; y < note_h_; ++y) {
    for (int x = 0; x < note_w_; ++x) {
      const std::uint32_t p = scratch->At(x, y);
      pixels[static_cast<std::size_t>(y) * note_w_ + x] = p != 0 ? (0xFF000000u | p) : 0xD8000000u;
    }
  }
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  note_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, note_w_, note_h_);
  if (note_texture_ == nullptr) return;
  SDL_SetTextureBlendMode(note_texture_, SDL_BLENDMODE_BLEND);
  SDL_UpdateTexture(note_texture_, nullptr, pixels.data(), note_w_ * 4);
  note_until_ms_ = NowMs() + kNoteMs;
  repaint_ = true;  // seen at once, even while the frames stand still
}

bool SdlWindow::NoteShown() const { return note_texture_ != nullptr && NowMs() < note_until_ms_; }

bool SdlWindow::TakeFullScreenRequest() {
  const bool requested = fullscreen_requested_;
  fullscreen_requested_ = false;
  return requested;
}

bool SdlWindow::QuitRequested() const { return quit_requested_ || g_quit_signal != 0; }

std::uint64_t SdlWindow::NowMs() const { return MonotonicNanos() / 1000000; }

unsigned SdlWindow::MouseShift() const { return ShiftFromMod(static_cast<Uint16>(SDL_GetModState())); }

void SdlWindow::HandleEvents(WindowEvents& sink) {
  // One look at the window system; everything that came in since the last
  // frame is handled in the order it came.
  SDL_Event e;
  while (!QuitRequested() && SDL_PollEvent(&e)) Handle(e, sink);
}

void SdlWindow::WaitIdle(WindowEvents& sink) {
  restart_pacing_ = true;
  Repaint();  // exposed while the frames stopped
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, 100)) {
    Handle(e, sink);
    HandleEvents(sink);
    Repaint();
  }
}

void SdlWindow::Repaint() {
  // The texture holds the last frame shown (or what a frame cut short by an
  // error left on the back surface).
  if (repaint_ && Ready()) {
    TakeTextureBack();
    Present();
  }
  repaint_ = false;
}

bool SdlWindow::WaitForFrame() {
  std::uint64_t now = MonotonicNanos();
  if (restart_pacing_) {
    pacer_.Restart(now);
    restart_pacing_ = false;
  }
  std::uint64_t due = pacer_.Due();
  // With vsync the present itself waits for the blank: start the frame a
  // little early so that wait decides the moment.
  if (vsync_) due -= std::min(due, kNanosPerSecond * 3 / 1000);
  if (now < due) {
    // One sleep to the frame's moment. Input is not watched meanwhile: it
    // would change nothing before the frame, which reads all of it first.
    const timespec until{static_cast<time_t>(due / kNanosPerSecond),
                         static_cast<long>(due % kNanosPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      if (QuitRequested()) return false;
    }
    now = MonotonicNanos();
  }
  pacer_.FrameStarted(now);
  if (probe_) probe_->Started(now);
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
      const bool was_active = Active();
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
        case SDL_WINDOWEVENT_SHOWN:  // also a window the desktop withheld at first
          shown_ = ever_shown_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
          minimised_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:  // resized: the picture moves
        case SDL_WINDOWEVENT_EXPOSED:
          // The last frame is shown again, unless a new frame comes first:
          // while frames run, the one these events are read for.
          repaint_ = true;
          break;
        default:
          break;
      }
      const bool active = Active();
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
      if (probe_ && pointer_server_ms_ != 0) {
        probe_->PointerHandled(pointer_server_ms_);
        pointer_server_ms_ = 0;  // a move SDL makes up itself has no stamp
      }
      int x = 0, y = 0;
      ToSurface(e.motion.x, e.motion.y, x, y);
      sink.MouseMove(MouseShift(), x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.windowID != id) break;
      const auto* known = std::find_if(std::begin(kButtons), std::end(kButtons),
                                       [&](const auto& b) { return b.sdl == e.button.button; });
      if (known == std::end(kButtons)) break;  // other buttons count as no button
      int x = 0, y = 0;
      ToSurface(e.button.x, e.button.y, x, y);
      sink.MouseDown(known->button, MouseShift(), x, y);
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
