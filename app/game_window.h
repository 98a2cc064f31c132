// The game's main window as every program that runs the game has it: the
// game's window, the replay bench, the re-runs of records and the
// benchmarks. It is built here only, one way for all of them: the form
// (TForm1, app/form1.h, app's own) with its picture list and frame timer,
// on the display, sound device, clock, shell and error reporter that the
// program gives it. Each handler below runs the form's handler of the same
// name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/game_state.h"
#include "game/shared.h"
#include "platform/frame_timer.h"
#include "platform/keys.h"
#include "platform/services.h"
#include "records/format.h"
#include "scores/high_scores.h"

namespace potamop {

class TForm1;

// Where the records of finished games go: the folder beside the score file
// on the desktop (app/record_folder.h), the browser's storage in the page.
class RecordKeeper {
 public:
  virtual ~RecordKeeper() = default;
  // Takes a finished game and the table after it; returns at once, so the
  // game-over frame costs no more than any other.
  virtual void Keep(records::Record record, const HighScoreTable& table) = 0;
  // Waits until every record taken is kept (or reported).
  virtual void Flush() {}
};

// What the program gives the game to run on: SDL's window and sound device,
// or the bench's headless stand-ins; and where the game keeps its files.
struct GameHost {
  Display& display;
  SoundDevice& sound;
  Clock& clock;
  Shell& shell;
  ErrorReporter& errors;
  std::string score_file = "hisc.dat";
  // Each game that reaches game over is recorded and handed to the keeper
  // (on the desktop, the folder "replays" beside the score file); without
  // one, as when watching a record, no game is recorded.
  RecordKeeper* record_keeper = nullptr;
  // Watching a record: the state and generator come from the record; no
  // score file is read or written.
  bool watching = false;
};

class GameWindow {
 public:
  explicit GameWindow(const GameHost& host);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  void Create();
  void Destroy();
  void DisplayInitialized(std::uint64_t now_ms);
  void DisplayFinalized(std::uint64_t now_ms);
  void MouseMove(unsigned shift, int x, int y);
  void MouseDown(MouseButton button, unsigned shift, int x, int y);
  void KeyDown(std::uint16_t& key, unsigned shift);
  // One frame; returns the sound cue started, 0 if none. A blind frame runs
  // the same steps and draws nothing.
  std::int32_t Timer(std::int32_t lag_count, bool blind = false);
  // What follows a frame, for a build whose frames cannot catch their
  // errors (the browser's): after a frame's error ended it early.
  void FrameEnded(std::int32_t lag_count, bool drew);

  GameState& State();
  Random& Generator();
  // Waits until the records of finished games are kept (or reported).
  void FlushRecords();
  // The form's frame timer: the program fires it and pauses it.
  FrameTimer& DXTimer1() { return timer_; }

 private:
  FrameTimer timer_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace potamop
