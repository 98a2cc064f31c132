// Play with a crowd of drops in the game's own window, for bench/run.sh: the
// game's window, sound device, pacing and frame handlers, with a game set
// to DROPS drops in play once its set-up frame has run. No game reaches 50
// or 100 drops as it is played (the expert record of bench/records peaks in
// the forties), so the count is set: the score sits mid-way between two
// multiples of 10,000 where the count stays, the limit is beyond reach and
// the rag waits over the score column where no drop falls. Drops that reach
// the bottom come back at the top with their sound, as in play.
//
// usage: busy_window DROPS SECONDS   (DROPS 5..100; runs in the current folder
// and writes its hisc.dat there, as the game does)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/game_window.h"
#include "app/window_input.h"
#include "assets/catalogue.h"
#include "platform/frame_timer.h"
#include "platform/sdl_error_box.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_window.h"
#include "platform/system_clock.h"

using namespace potamop;

namespace {

// Escape ends it; the pointer and buttons play no part.
class Input : public PausingInput {
 public:
  using PausingInput::PausingInput;
  void MouseMove(unsigned, int, int) override {}
  void MouseDown(MouseButton, unsigned, int, int) override {}
  void KeyDown(std::uint16_t& key, unsigned) override {
    if (key == VK_ESCAPE) window_.QuitProgram();
  }
};

// The drops beyond the first five spread over the field, every cell of the
// drop sheet among them.
void Crowd(GameState& s, int drops) {
  s.ActiveDrops = drops;
  s.Score = (drops - 5) * 10000 + 5000;
  s.Limit = 1000000000;
  for (int n = 6; n <= drops; ++n) {
    Drop& d = s.Drops[static_cast<std::size_t>(n)];
    d.x = n * 97 % 250;
    d.y = static_cast<double>(n * 53 % 300 - 60);
    d.size = n * 7 % 70;
    d.speed = 0.3 + (n % 10) * 0.15;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int drops = argc == 3 ? std::atoi(argv[1]) : 0;
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 0;
  if (drops < 5 || drops > kDropSlots || seconds < 1) {
    std::fprintf(stderr, "usage: busy_window DROPS SECONDS   (DROPS 5..100)\n");
    return 2;
  }
  SdlErrorBox errors;
  std::unique_ptr<SdlWindow> window_owner;
  try {
    window_owner = std::make_unique<SdlWindow>(errors, 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "busy_window: %s\n", e.what());
    return 1;
  }
  SdlWindow& window = *window_owner;
  SdlSound sound(LoadSounds());
  SystemClock clock;
  GameWindow form({.display = window, .sound = sound, .clock = clock, .shell = window, .errors = errors});
  FrameTimer& timer = form.DXTimer1();
  Input input(timer, sound, window);
  form.Create();
  window.Show();
  if (window.InitialiseDisplay()) form.DisplayInitialized(window.NowMs());
  form.MouseMove(0, 310, 10);
  std::uint16_t up = VK_UP;
  form.KeyDown(up, ssAlt);

  bool crowded = false;
  for (long frames = 0; frames < seconds * 60L && !window.QuitRequested();) {
    if (!timer.Running()) {
      window.WaitIdle(input);
      continue;
    }
    if (!window.WaitForFrame()) continue;
    window.HandleEvents(input);
    if (window.QuitRequested()) break;
    form.Timer(timer.Fire(window.NowMs()));
    ++frames;
    if (!crowded && form.State().ScreenState == kPlay) {
      Crowd(form.State(), drops);
      crowded = true;
    }
  }
  window.Hide();
  form.Destroy();
  window.FinaliseDisplay();
  form.DisplayFinalized(window.NowMs());
  return 0;
}
