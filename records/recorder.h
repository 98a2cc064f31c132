// Recording a game as it is played: the main window hands every handler call
// and every frame to a GameRecorder, which keeps the start state, encodes
// the inputs and takes the check values, and at game over gives the whole
// record. It only copies and appends; packing and writing happen elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/game_state.h"
#include "platform/services.h"
#include "records/format.h"

namespace potamop::records {

// A clock that remembers the last local time it gave: the stamp's time.
class RememberingClock : public Clock {
 public:
  explicit RememberingClock(Clock& inner) : inner_(inner) {}
  DateTime LocalNow() override {
    last_ = inner_.LocalNow();
    read_ = true;
    return last_;
  }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return inner_.MillisecondsSinceMidnightUtc(); }
  // Before a frame: forget the time read before.
  void Forget() { read_ = false; }
  // The time the last frame read, or the time now if it read none.
  DateTime TakeTime() {
    if (!read_) last_ = inner_.LocalNow();
    read_ = false;
    return last_;
  }

 private:
  Clock& inner_;
  DateTime last_{};
  bool read_ = false;
};

class GameRecorder {
 public:
  // A handler call between frames.
  void Event(const InputEvent& e);
  // Before each frame: a frame in the set-up state may start a game.
  void BeforeFrame(const GameState& s, std::uint32_t seed, bool sound_ready);
  // After a frame that ran (a frame the display could not draw changed
  // nothing and is left out). At game over returns the finished record,
  // stamped with the time the clock gave the table.
  std::optional<Record> AfterFrame(const GameState& s, std::uint32_t seed, std::int32_t lag,
                                   RememberingClock& clock);
  // Why the last game could not be recorded, once; empty if nothing failed.
  std::string TakeFailure() { return std::move(failure_); }
  bool Recording() const { return writer_.has_value(); }

 private:
  std::int32_t pointer_x_ = 0, pointer_y_ = 0;  // the last move seen
  std::optional<StartState> pending_start_;     // a set-up frame is due
  std::optional<StartState> start_;
  std::optional<InputWriter> writer_;
  std::vector<std::uint64_t> checks_;
  std::string failure_;
};

}  // namespace potamop::records
