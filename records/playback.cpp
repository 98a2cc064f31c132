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

}  // namespace potamop::records
