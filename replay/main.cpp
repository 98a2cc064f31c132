// potamop-replay: runs the game headless from a script of timed input
// events, for golden tests, screenshots and timing.
#include <csignal>
#include <string>
#include <vector>

#include "replay/run.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output or error is a write error, not the end:
  // the game's shut-down still writes hisc.dat.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return potamop::replay::ReplayMain(args);
}
