// One re-run of a game record with the game's own frames: its own state,
// generator, display, sound device, clock and frame timer, frame by frame
// with the record's inputs. Proving a record and identifying it run on this,
// and so does the ranking's still of a game's last frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/game.h"
#include "platform/frame_timer.h"
#include "records/digest.h"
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

  // Applies the next frame's events and runs it; false when the inputs end,
  // or when the events set up a new game after the set-up frame (an Alt+Up):
  // a record holds one game, and the re-run runs no frame of another (see
  // Refusal). An error inside the frame ends that frame, as in the window,
  // and the game goes on.
  bool Step();
  // The same, the frame drawn (blind or not) with its texts written by
  // `canvas`, as the window's typeface writes them. The canvas takes the
  // settings (font size, colours, brush) that the frames before left, as
  // the window's one canvas keeps them from frame to frame; it is used only
  // during this call.
  bool StepDrawn(TextCanvas& canvas);
  const GameState& State() const { return *state_; }
  std::uint32_t Seed() const { return random_.seed; }
  // The frame the last Step ran (or refused), from 1.
  std::int64_t Frame() const { return playback_.Frame(); }
  // Why the re-run stopped before the record's end, one line, at Frame();
  // empty while it goes on or once the inputs end.
  const std::string& Refusal() const { return refusal_; }
  // The game's digest (records/digest.h) over the frames run so far.
  std::string Digest() const { return digest_.Hex(); }
  // The back surface as the last frame left it (black throughout when blind).
  const Surface& Picture() const;

 private:
  struct Platform;
  bool Run(FrameContext& ctx);
  std::unique_ptr<GameState> state_ = std::make_unique<GameState>();
  Random random_;
  Playback playback_;
  std::unique_ptr<Platform> platform_;
  FrameContext ctx_;
  // The frame rate the frames see, measured as the window's timer measures
  // it from the record's lags; a frame shows it when the debug line is on.
  FrameTimer timer_;
  std::uint64_t now_ms_ = 0;
  GameDigester digest_;
  std::string refusal_;
};

}  // namespace potamop::records
