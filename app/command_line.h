// The game's command line: a few options in the usual Linux form, read
// before any window opens.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace potamop {

struct GameOptions {
  int scale = 0;  // window size in multiples of 320 x 240; 0: chosen by the screen
  bool full_screen = false;
  std::string watch;  // --watch FILE: a game record to watch; empty: play
};

// What the command line asks for.
struct GameCommand {
  enum Action { Play, Help, Version } action = Play;
  GameOptions options;
};

// The arguments after the program name, or one line naming the fault.
// "--scale N" and "--scale=N" are the same; --help and --version win over
// everything else that is well formed.
base::Result<GameCommand> ParseGameCommandLine(const std::vector<std::string>& args);

// The help text; it ends with a newline.
const char* GameUsage();

}  // namespace potamop
