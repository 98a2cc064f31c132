// Playing a record back: what the window's handlers did between two frames,
// done again on the state.
#pragma once

#include "game/game_state.h"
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

}  // namespace potamop::records
