// One re-run of a game record with the game's own frames: its own state,
// generator, display, sound device and clock, frame by frame with the
// record's inputs. Proving a record and identifying it run on this.
#pragma once

#include <cstdint>
#include <memory>

#include "game/game.h"
#include "records/format.h"
#include "records/playback.h"

namespace potamop::records {

// Whether a re-run's frames put their pictures on its back surface. Nobody
// sees a re-run, so it is blind unless asked: the rules, the generator and
// every check value come out the same either way.
enum class Drawing { kBlind, kDrawn };

class Rerun {
 public:
  // Starts from the record's start state; `record` outlives the re-run.
  explicit Rerun(const Record& record, Drawing drawing = Drawing::kBlind);
  ~Rerun();
  Rerun(const Rerun&) = delete;
  Rerun& operator=(const Rerun&) = delete;

  // Applies the next frame's events and runs it; false when the inputs end.
  // An error inside the frame ends that frame, as in the window, and the
  // game goes on.
  bool Step();
  const GameState& State() const { return *state_; }
  std::uint32_t Seed() const { return random_.seed; }
  // The back surface as the last frame left it (black throughout when blind).
  const Surface& Picture() const;

 private:
  struct Platform;
  std::unique_ptr<GameState> state_ = std::make_unique<GameState>();
  Random random_;
  Playback playback_;
  std::unique_ptr<Platform> platform_;
  FrameContext ctx_;
};

}  // namespace potamop::records
