// potamop-replay: runs the game headless from a script of timed input
// events, for golden tests, screenshots and timing.
#include <string>
#include <vector>

#include "replay/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return potamop::replay::ReplayMain(args);
}
