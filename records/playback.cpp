/*
 * Feeds a frame's recorded events through the game's own input handlers, in their recorded order,
 * and hands the caller the lag to run that frame with.
 */
#include "records/playback.h"

#include "game/game.h"
#include "scores/high_scores.h"

namespace potamop::records {

void ApplyEvent(GameState& s, const InputEvent& e, Shell& shell) {
  switch (e.kind) {
    case InputEvent::Kind::kMove:
      HandleMouseMove(s, e.x, e.y);
      break;
    case InputEvent::Kind::kDown:
      HandleMouseDown(s);
      break;
    case InputEvent::Kind::kKey: {
      std::uint16_t key = e.key;
      HandleKeyDown(s, key, e.shift, shell);
      break;
    }
    case InputEvent::Kind::kDisplayInit:
      FillDefaultScores(s.HighScores);  // what the display's initialise handler does to the state
      break;
  }
}

std::optional<std::int32_t> Playback::NextFrame(GameState& s) {
  if (frame_ >= record_.result.frames) return std::nullopt;
  std::int32_t lag = 0;
  std::string reason;
  // A failed read returns before any event is applied or the frame counted, so the state and
  // frame_ stay as they were.
  if (!in_.Next(events_, lag, reason)) return std::nullopt;
  for (const InputEvent& e : events_) ApplyEvent(s, e, shell_);
  ++frame_;
  return lag;
}

}  // namespace potamop::records
