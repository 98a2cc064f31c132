// The main window's handlers. Everything the game does starts here: the
// creation and destruction handlers, the display's initialise and finalise
// handlers, the mouse and key handlers and the frame. Every program that
// runs the game (the window, the replay bench, the benchmarks, the browser's
// page) drives this one class through app/game_window.h, so all of them run
// the very same game; only app/ includes this file.
#pragma once

#include <cstdint>
#include <string>

#include "app/game_window.h"
#include "game/game.h"
#include "game/game_state.h"
#include "game/shared.h"
#include "platform/frame_timer.h"
#include "platform/image_list.h"
#include "platform/services.h"
#include "records/recorder.h"

namespace potamop {

struct Form1Components {
  Display& DXDraw1;
  FrameTimer& DXTimer1;
  const ImageList& DXImageList1;
  SoundDevice& DXSound1;
  Clock& clock;
  Shell& shell;
  ErrorReporter& errors;
  std::string score_file = "hisc.dat";
  // Each game that reaches game over is recorded and handed to the keeper;
  // without one (watching a record) no game is recorded.
  RecordKeeper* record_keeper = nullptr;
  // Watching a record: the state and generator come from the record; the
  // creation and destruction handlers read and write no score file, and the
  // display's initialise handler leaves the table alone.
  bool watching = false;
};

class TForm1 {
 public:
  explicit TForm1(Form1Components components);

  // Each of these runs its handler and shows any error it raises in the
  // error box; the program then goes on.
  void Create();                                                     // OnCreate
  void Destroy();                                                    // OnDestroy
  void DisplayInitialized(std::uint64_t now_ms);                     // OnInitialize
  void DisplayFinalized(std::uint64_t now_ms);                       // OnFinalize
  void MouseMove(unsigned shift, int x, int y);                      // OnMouseMove
  void MouseDown(MouseButton button, unsigned shift, int x, int y);  // OnMouseDown
  void KeyDown(std::uint16_t& key, unsigned shift);                  // OnKeyDown
  // One frame of the timer; returns the sound cue started, 0 if none. A
  // blind frame (one nobody will see; see FrameContext) runs the same steps
  // and draws nothing.
  std::int32_t Timer(std::int32_t lag_count, bool blind = false);  // OnTimer
  // What follows every frame, whether it ran through or its error ended it
  // early: the record of a game that is over goes to the keeper. `drew`:
  // the frame's can-draw test passed. Timer calls it; a build whose frames
  // cannot catch their errors (the browser's) calls it after the error.
  void FrameEnded(std::int32_t lag_count, bool drew);

  // True when a request to end the game came while the table was being
  // read and cut the reading short.
  bool ReadingCut() const { return reading_cut_; }

  GameState& State() { return state_; }
  // Waits until the records of finished games are kept (or reported).
  void FlushRecords();
  Random& Generator() { return random_; }

 private:
  void FormCreate();
  void FormDestroy();
  void DXDraw1Initialize(std::uint64_t now_ms);
  void DXDraw1Finalize(std::uint64_t now_ms);
  void Report(const std::exception& e);
  void KeepRecord(std::int32_t lag_count);

  bool KeepsRecords() const { return c_.record_keeper != nullptr; }
  void Record(const records::InputEvent& e) {
    if (KeepsRecords()) recorder_.Event(e);
  }

  Form1Components c_;
  GameState state_{};
  Random random_{};
  records::RememberingClock clock_{c_.clock};
  records::GameRecorder recorder_;
  bool reading_cut_ = false;
};

}  // namespace potamop
