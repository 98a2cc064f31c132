// The bench's command line and the run itself: start-up, the scripted frames
// with their events, the dump and the shots, then the game's shut-down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/format.h"
#include "replay/script.h"

namespace potamop::replay {

struct Shot {
  std::int64_t frame = 0;
  std::string path;
};

struct Options {
  std::string script_path;
  std::optional<std::string> dump_path;  // "-": standard output
  std::vector<Shot> shots;
  bool timedemo = false;
  bool help = false;     // --help: the usage, nothing run
  bool version = false;  // --version
};

// The arguments after the program name; a failure's reason is one line.
base::Result<Options> ParseCommandLine(const std::vector<std::string>& args);
// The help text; it ends with a newline.
const char* Usage();

// Reads a whole script file.
base::Result<std::string> ReadFile(const std::string& path);

// Runs a parsed script in the current working directory. Returns the exit
// status: 0 after a normal run, 1 when a dump or shot could not be written,
// 2 when the dump file cannot be opened (then nothing has run).
int RunScript(const Script& script, const Options& options);

// Plays a game record (.pmr) headless as potamop --watch plays it in the
// window, with the same dump and shots; frames past its end run with no
// input, 16 ms each, up to the last shot asked for.
int RunRecord(const records::Record& record, const Options& options);

// --verify FILE...: re-runs each record and prints one JSON line for it.
// Exit status 2 if any file is no readable record, else 1 if any record did
// not verify, else 0. Writes no file.
int VerifyFiles(const std::vector<std::string>& files);

// The whole program: exit status 2 for an unusable command line (a line
// naming the fault and the usage on stderr) or script (one line on stderr).
int ReplayMain(const std::vector<std::string>& args);

}  // namespace potamop::replay
