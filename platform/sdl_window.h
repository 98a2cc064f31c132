// The game's window over SDL: the 320 x 240 display with its back surface
// and text canvas, the full-screen switch, input, frame pacing at 60 frames
// per second and the quit request (Escape, close button, Alt+F4, signals).
// SDL stays behind this header; the game's main program sees only this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/keys.h"
#include "platform/pacing.h"
#include "platform/services.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace potamop {

// Receives the window's input between frames.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // shift: ssShift | ssAlt | ssCtrl; x, y: surface pixels, unclamped.
  virtual void MouseMove(unsigned shift, int x, int y) = 0;
  virtual void MouseDown(MouseButton button, unsigned shift, int x, int y) = 0;
  // A virtual-key code (VK_...); set it to 0 to consume the key.
  virtual void KeyDown(std::uint16_t& key, unsigned shift) = 0;
  // The window gained or lost the focus, or was minimised or restored.
  virtual void ActiveChanged(bool active) = 0;
  // An audio output device was added or removed.
  virtual void AudioDevicesChanged(bool removed) = 0;
};

// True once SIGINT, SIGTERM or SIGHUP came in (handlers installed with the window).
// From that moment the game has a little under a second to begin its
// shut-down (QuitBegun); past it, it ends at once with status 1, since it is
// held somewhere it cannot hear the request.
bool QuitSignalReceived();
// The game's shut-down has begun: the table is written, however long that takes.
void QuitBegun();
// True once the display could not be opened or was lost: the error box then
// writes to stderr only.
bool DisplayGone();
// True when SDL's video runs on a real screen, not on an invisible stand-in.
bool HasScreen();

// What came of showing a window.
enum class ShowOutcome {
  kShown,
  kQuit,      // a quit signal came in first
  kWithheld,  // the desktop has not shown it in time; it may still do so later
};
// How long the desktop may take to show a window before the game says so.
inline constexpr std::uint64_t kShowPatienceMs = 3000;
// Shows a window as SDL_ShowWindow does, but waits for the desktop at most
// `patience_ms` and no longer than a quit signal.
ShowOutcome ShowWindowWithin(SDL_Window* window, std::uint64_t patience_ms = kShowPatienceMs);

class FrameProbe;
inline constexpr std::uint64_t kNanosPerSecond = 1000000000;

class SdlWindow : public Display, public Shell {
 public:
  // Opens SDL's video and creates the window hidden, with the text canvas
  // (its typeface not yet looked up: LoadTypeface).
  // `scale`: the client area's multiple of 320 x 240, 0 to fit the screen.
  // Throws std::runtime_error without a display.
  SdlWindow(ErrorReporter& errors, int scale);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* Handle() const { return window_; }
  // Before Show: the size and place the player left the window at; a
  // --scale multiple wins over the size.
  void Restore(const WindowPlacement& placement) { restored_ = placement; }
  // Sized and placed as restored, or sized for the screen and centred on it.
  // A window the desktop withholds counts as inactive (ActiveChanged comes
  // once it is shown after all).
  ShowOutcome Show();
  // The window's size and place now, or in full screen those it returns to;
  // placed only once it has been on the screen.
  WindowPlacement Placement() const;
  bool FullScreen() const { return full_screen_; }
  void Hide();

  // --- the display ---
  // Makes the visible surfaces for the current mode; false (reported) on failure.
  bool InitialiseDisplay();
  void FinaliseDisplay();
  // With the display finalised: switches between window and full screen,
  // then initialises the display again; false when that failed.
  bool SwitchFullScreen();
  bool CanDraw() override;
  Surface& BackSurface() override { return *back_; }
  TextCanvas& Canvas() override { return *canvas_; }
  void Flip() override;
  // Finds and opens the canvas's typeface unless done; throws FontError.
  // Until then the first text measured or drawn does it.
  void LoadTypeface() { canvas_->LoadTypeface(); }

  // --- a note over the picture (the sound's volume) ---
  // Shows one short line centred at the top of the picture for a second and
  // a half, drawn over the game's frame as the window shows it; the frame
  // on the back surface is left alone.
  void ShowNote(const std::string& utf8);
  bool NoteShown() const;

  // --- the shell: both only note the request; the loop carries it out ---
  void ToggleFullScreen() override { fullscreen_requested_ = true; }
  void QuitProgram() override { quit_requested_ = true; }
  bool TakeFullScreenRequest();
  bool QuitRequested() const override;
  // Runs `handler` once if the connection to the display breaks (the X
  // server went away), from inside whatever call noticed it; the process
  // then ends with status 1, since nothing can be shown any more.
  void OnDisplayLost(std::function<void()> handler);

  // --- events and pacing ---
  // Handles everything waiting; called right before each frame, so a frame
  // always draws with the input that came in before it.
  void HandleEvents(WindowEvents& sink);
  // While no frames run: waits up to 100 ms for input and handles it, and
  // shows the last frame again where the window was exposed; the next frame
  // then counts its time afresh.
  void WaitIdle(WindowEvents& sink);
  // Sleeps until the next frame's moment (60 per second, on the monotonic
  // clock). Returns false early when a quit signal came in.
  bool WaitForFrame();
  std::uint64_t NowMs() const;  // the monotonic clock in milliseconds

 private:
  void Handle(const SDL_Event& e, WindowEvents& sink);
  void Present();  // the texture, as it stands
  // Where the picture lies in a drawing area of w x h pixels.
  Letterbox PictureIn(int w, int h) const;
  // A window position (points) to a surface pixel.
  void ToSurface(int x, int y, int& sx, int& sy) const;
  void Repaint();  // the last frame again, if the window was exposed since
  bool Ready();    // initialised, with a texture
  bool MakeTexture();
  // The back surface draws in the texture's own memory until taken back
  // (unless the texture cannot lend it: the flip then uploads).
  void LendTexture();
  void TakeTextureBack();
  bool Lent() const;
  void Upload();  // the back surface into the texture
  void AwaitWindowFrame();
  unsigned MouseShift() const;

  ErrorReporter& errors_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<Surface> back_;
  std::unique_ptr<DeferredTextCanvas> canvas_;

  bool initialised_ = false;
  bool lost_ = false;     // the renderer lost its textures
  bool lendable_ = true;  // the texture can be locked, with rows of 320 pixels
  bool repaint_ = false;  // exposed since the last present
  bool full_screen_ = false;
  int scale_;  // as asked for; 0: fit the screen
  bool placement_stored_ = false;
  int stored_x_ = 0, stored_y_ = 0, stored_w_ = 0, stored_h_ = 0;
  bool vsync_ = false;
  bool focused_ = true;  // the application counts as active from its start
  bool minimised_ = false;
  bool shown_ = false;
  bool ever_shown_ = false;
  WindowPlacement restored_;
  WindowPlacement stored_;  // the window's, while in full screen
  bool Active() const { return focused_ && !minimised_ && shown_; }

  bool fullscreen_requested_ = false;
  bool quit_requested_ = false;

  FramePacer pacer_;  // in nanoseconds
  bool restart_pacing_ = true;
  std::unique_ptr<FrameProbe> probe_;  // benchmarks only

  static constexpr std::uint64_t kNoteMs = 1500;
  static constexpr int kNoteTop = 6;  // surface pixels
  std::unique_ptr<DeferredTextCanvas> note_canvas_;
  SDL_Texture* note_texture_ = nullptr;
  int note_x_ = 0, note_w_ = 0, note_h_ = 0;  // surface pixels
  std::uint64_t note_until_ms_ = 0;
  std::uint32_t pointer_server_ms_ = 0;
};

}  // namespace potamop
