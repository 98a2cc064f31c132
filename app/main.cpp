// ポタモップ: start-up, the frame loop and shut-down of the game's window.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_window.h"
#include "app/record_folder.h"
#include "app/settings.h"
#include "app/window_input.h"
#include "assets/catalogue.h"
#include "platform/frame_timer.h"
#include "platform/sdl_error_box.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_window.h"
#include "platform/system_clock.h"
#include "records/format.h"
#include "records/playback.h"
#include "records/store.h"

using namespace potamop;

namespace {

// Hands the pointer and the keys to the main window's handlers.
class GameInput : public PausingInput {
 public:
  GameInput(GameWindow& form, FrameTimer& timer, SdlSound& sound, SdlWindow& window)
      : PausingInput(timer, sound, window), form_(form) {}

  void MouseMove(unsigned shift, int x, int y) override { form_.MouseMove(shift, x, y); }
  void MouseDown(MouseButton button, unsigned shift, int x, int y) override {
    form_.MouseDown(button, shift, x, y);
  }
  void KeyDown(std::uint16_t& key, unsigned shift) override {
    if (!SoundKey(key, shift)) form_.KeyDown(key, shift);
  }

 private:
  GameWindow& form_;
};

// Watching a record: the player's only keys are Escape (ends watching),
// Alt+F8 and the sound keys; the pointer and buttons play no part.
class WatchInput : public PausingInput {
 public:
  using PausingInput::PausingInput;

  void MouseMove(unsigned, int, int) override {}
  void MouseDown(MouseButton, unsigned, int, int) override {}
  void KeyDown(std::uint16_t& key, unsigned shift) override {
    if (SoundKey(key, shift)) return;
    if (key == VK_ESCAPE) window_.QuitProgram();
    if (key == VK_F8 && (shift & ssAlt) != 0) window_.ToggleFullScreen();
  }
};

// The canvas's typeface; without one the game cannot be shown: the window
// goes, the error box names what to install, and the game ends (status 1)
// without writing hisc.dat.
bool LoadTypeface(SdlWindow& window, SdlErrorBox& errors) {
  try {
    window.LoadTypeface();
    return true;
  } catch (const FontError& e) {
    window.Hide();
    errors.SetOwner(nullptr);
    errors.ShowError(e.what());
    return false;
  }
}

// Alt+F8: finalise the display, switch, initialise again. The game's state
// is left as it is.
void ToggleFullScreen(GameWindow& form, SdlWindow& window) {
  window.FinaliseDisplay();
  form.DisplayFinalized(window.NowMs());
  if (window.SwitchFullScreen()) form.DisplayInitialized(window.NowMs());
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output or error is a write error, not the end:
  // the game still saves its table.
  std::signal(SIGPIPE, SIG_IGN);
  // --- the command line, before any window ---
  const base::Result<GameCommand> parsed = ParseGameCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
  if (!parsed) {
    std::fprintf(stderr, "potamop: %s\n%s", parsed.error().c_str(), GameUsage());
    return 2;
  }
  const GameCommand& command = *parsed;
  switch (command.action) {
    case GameCommand::Help:
      std::fputs(GameUsage(), stdout);
      return 0;
    case GameCommand::Version:
      std::puts("potamop " POTAMOP_VERSION);
      return 0;
    case GameCommand::Play:
      break;
  }

  // --- start-up ---
  // The window and the sound as the player left them; a file that cannot be
  // used costs only these settings.
  const std::string settings_path = SettingsPath();
  const base::Result<Settings> loaded = LoadSettings(settings_path);
  if (!loaded) std::fprintf(stderr, "potamop: %s; using the default settings\n", loaded.error().c_str());
  Settings settings = loaded.value_or(Settings{});
  SdlErrorBox errors;
  // --watch FILE: an unreadable record gets the error box and status 2.
  std::optional<records::Record> record;
  if (const std::string& path = command.options.watch; !path.empty()) {
    const base::Result<std::string> bytes = records::ReadRecordFile(path);
    base::Result<records::Record> read =
        bytes ? records::DecodeRecord(*bytes, records::kMaxFrames, records::Forms::kPackedOrUnpacked)
              : bytes.failure();
    if (!read) {
      errors.ShowError(path + ": " + read.error());
      return 2;
    }
    record = std::move(*read);
  }
  std::unique_ptr<SdlWindow> window_owner;
  try {
    // hidden until the form is created
    window_owner = std::make_unique<SdlWindow>(errors, command.options.scale);
  } catch (const std::exception& e) {
    errors.ShowError(e.what());  // no display
    return 1;
  }
  SdlWindow& window = *window_owner;
  window.Restore({.w = settings.width,
                  .h = settings.height,
                  .placed = settings.placed,
                  .x = settings.x,
                  .y = settings.y});
  SdlSound sound(LoadSounds());  // silent without an audio device
  sound.SetLevel({.volume = settings.volume, .muted = settings.muted});
  SystemClock system_clock;
  // Watching stands the clock at the record's game over, as it was then.
  std::optional<records::FixedClock> record_clock;
  if (record) record_clock.emplace(record->result.game_over);
  Clock& clock = record ? static_cast<Clock&>(*record_clock) : system_clock;
  // Each finished game goes into replays/ (not when watching).
  RecordFolder record_folder(kHighScoreFile);
  // The window is both the display and the shell (full screen, quit).
  GameWindow form({.display = window,
                   .sound = sound,
                   .clock = clock,
                   .shell = window,
                   .errors = errors,
                   .record_keeper = record ? nullptr : &record_folder,
                   .watching = record.has_value()});
  FrameTimer& timer = form.DXTimer1();
  GameInput game_input(form, timer, sound, window);
  WatchInput watch_input(timer, sound, window);
  WindowEvents& input = record ? static_cast<WindowEvents&>(watch_input) : game_input;
  std::optional<records::Playback> playback;

  // The display lost: the game ends as if closed, through the save.
  window.OnDisplayLost([&] {
    QuitBegun();
    std::fprintf(stderr, "potamop: the connection to the display was lost; saving hisc.dat and ending\n");
    form.Destroy();
  });

  form.Create();  // reads hisc.dat (not when watching); its error box shows before the window
  if (record) {
    playback.emplace(*record);
    playback->Start(form.State(), form.Generator());
  }
  // A game's first frame, the intro's set-up, draws no text: the typeface
  // (fontconfig's configuration read whole, the font file opened) is looked
  // up in the wait for the second frame, and the first is on the screen that
  // much sooner. A record's first frame may draw text: it waits.
  bool typeface_loaded = false;
  if (record) {
    if (!LoadTypeface(window, errors)) return 1;
    typeface_loaded = true;
  }
  // A signal during a long start-up ends the game before its window opens.
  if (!window.QuitRequested()) {
    // A desktop that holds the window back gets a few seconds; then the game
    // says so and waits for it paused, as if the window had lost the focus,
    // and starts once it is shown. A quit signal ends it meanwhile.
    if (window.Show() == ShowOutcome::kWithheld) {
      std::fprintf(stderr,
                   "potamop: the desktop has not shown the window after %d s; the game waits for it, paused "
                   "(Ctrl+C ends it)\n",
                   static_cast<int>(kShowPatienceMs / 1000));
      input.ActiveChanged(false);
    }
    errors.SetOwner(window.Handle());
    // --fullscreen, or full screen when the game last ended: as if Alt+F8
    // came before the first frame.
    const bool full_screen = command.options.full_screen || settings.full_screen;
    const bool drawing = full_screen ? window.SwitchFullScreen() : window.InitialiseDisplay();
    if (drawing) form.DisplayInitialized(window.NowMs());
  }

  // --- the loop: sleep until the next frame is due, handle the input that
  // came in meanwhile, then draw the frame with it ---
  while (!window.QuitRequested()) {
    bool frame_due = false;
    if (timer.Running()) {
      frame_due = window.WaitForFrame();
      if (frame_due) window.HandleEvents(input);
    } else {
      window.WaitIdle(input);  // frames resume once the window is active again
    }
    if (window.QuitRequested()) break;
    if (window.TakeFullScreenRequest()) {
      ToggleFullScreen(form, window);
      continue;  // the display starts afresh: its first frame is due at once
    }
    if (!frame_due || !timer.Running()) continue;
    std::int32_t lag = timer.Fire(window.NowMs());
    // Watching: the record's frames with their input and LagCount, then the
    // overlay stays until Escape.
    if (playback) lag = playback->NextFrame(form.State()).value_or(lag);
    form.Timer(lag);  // draws and flips one frame
    if (!typeface_loaded) {
      if (!LoadTypeface(window, errors)) return 1;
      typeface_loaded = true;
    }
  }

  // --- shut-down ---
  QuitBegun();
  const WindowPlacement placement = window.Placement();
  if (placement.placed) {  // a window never shown keeps the settings it had
    settings.width = placement.w;
    settings.height = placement.h;
    settings.placed = true;
    settings.x = placement.x;
    settings.y = placement.y;
    settings.full_screen = window.FullScreen();
  }
  settings.volume = sound.Level().volume;
  settings.muted = sound.Level().muted;
  window.Hide();
  errors.SetOwner(nullptr);
  form.Destroy();  // writes hisc.dat (not when watching)
  if (!settings_path.empty()) {
    if (const base::Status saved = SaveSettings(settings_path, settings); !saved)
      std::fprintf(stderr, "potamop: %s not saved: %s\n", settings_path.c_str(), saved.error().c_str());
  }
  window.FinaliseDisplay();
  form.DisplayFinalized(window.NowMs());
  return 0;
}
