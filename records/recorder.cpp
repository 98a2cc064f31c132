/*
 * Builds a record while a game runs. Between frames the caller passes input to Event; around each
 * frame it calls BeforeFrame, then AfterFrame. The snapshot taken before a set-up frame stays
 * pending until AfterFrame sees play begin, and from there events, lags and check values gather
 * until game over hands out the whole record.
 */
#include "records/recorder.h"

#include "records/digest.h"
#include "scores/high_scores.h"

namespace potamop::records {

void GameRecorder::Event(const InputEvent& e) {
  // Moves count even when nothing is being recorded: the next start state needs the pointer's
  // position.
  if (e.kind == InputEvent::Kind::kMove) {
    pointer_x_ = e.x;
    pointer_y_ = e.y;
  }
  if (writer_) writer_->Event(e);
}

void GameRecorder::BeforeFrame(const GameState& s, std::uint32_t seed, bool sound_ready) {
  if (s.ScreenState != kGameSetUp) return;
  // Alt+Up abandons a game being recorded: it makes no record.
  writer_.reset();
  start_.reset();
  pending_start_ = StartState{s, seed, sound_ready, pointer_x_, pointer_y_};
}

std::optional<Record> GameRecorder::AfterFrame(const GameState& s, std::uint32_t seed, std::int32_t lag,
                                               RememberingClock& clock) {
  if (pending_start_) {
    if (s.ScreenState != kPlay) return std::nullopt;
    start_ = std::move(pending_start_);
    pending_start_.reset();
    writer_.emplace(start_->pointer_x, start_->pointer_y);  // events before the set-up frame are in the state
    checks_.clear();
  }
  if (!writer_) return std::nullopt;
  // Leaving play drops the game silently; only a refused lag or too many frames sets failure_.
  if (s.ScreenState != kPlay || !writer_->Frame(lag) || writer_->Frames() > kMaxFrames) {
    if (s.ScreenState == kPlay) failure_ = "the game's inputs are beyond the record's limits";
    writer_.reset();
    start_.reset();
    return std::nullopt;
  }
  const std::int64_t frame = writer_->Frames();
  const bool over = s.PlayPhase == kGameOver;
  // The last frame is checked even off the interval: at 60, a game of 150 frames gets checks at
  // 60, 120 and 150.
  if (frame % kCheckEvery == 0 || over) checks_.push_back(StateCheck(s, seed));
  if (!over) return std::nullopt;

  Record r;
  r.start = std::move(*start_);
  r.inputs = writer_->TakeBytes();
  r.checks = std::move(checks_);
  r.result.score = s.Score;
  r.result.frames = frame;
  r.result.game_over = clock.TakeTime();
  r.result.stamp = FormatStamp(r.result.game_over);
  writer_.reset();
  start_.reset();
  checks_.clear();
  return r;
}

}  // namespace potamop::records
