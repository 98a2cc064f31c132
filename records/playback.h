// Playing a record back: what the window's handlers did between two frames,
// done again on the state.
#pragma once

#include <optional>
#include <vector>

#include "game/game_state.h"
#include "game/shared.h"
#include "platform/services.h"
#include "records/format.h"

namespace potamop::records {

// Applies one recorded event to the state as the main window's handlers do
// (pointer move, button, key, display initialised). Keys that call the
// window (Escape, Alt+F8) change no state and call `shell`.
void ApplyEvent(GameState& s, const InputEvent& e, Shell& shell);

// A shell that ignores both key procedures: a recorded Alt+F8 comes with its
// own display-initialised event, and no record holds a quit.
class QuietShell : public Shell {
 public:
  void ToggleFullScreen() override {}
  void QuitProgram() override {}
};

// A clock that stands at one time: a record's game over, the only time
// play reads.
class FixedClock : public Clock {
 public:
  explicit FixedClock(const DateTime& t) : t_(t) {}
  DateTime LocalNow() override { return t_; }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return 0; }

 private:
  DateTime t_;
};

// Plays a record back onto a state: its start, then frame by frame the
// events and the LagCount of the frame to run.
class Playback {
 public:
  explicit Playback(const Record& record)
      : record_(record), in_(record.inputs, record.start.pointer_x, record.start.pointer_y) {}
  // The record's start state and generator.
  void Start(GameState& s, Random& random) const {
    s = record_.start.state;
    random.seed = record_.start.seed;
  }
  // Applies the next frame's events to `s` and gives its LagCount; nothing
  // after the last frame (or on a stream DecodeRecord would have refused).
  std::optional<std::int32_t> NextFrame(GameState& s);
  // Frames played back so far.
  std::int64_t Frame() const { return frame_; }

 private:
  const Record& record_;
  InputReader in_;
  QuietShell shell_;
  std::vector<InputEvent> events_;
  std::int64_t frame_ = 0;
};

}  // namespace potamop::records
