/*
 * Turns the program's arguments into options and loads the input file they name, handing failures
 * back as one-line messages for the caller to print. Arguments are read once from left to right,
 * and the first bad one ends the parse. Whether a script is present is judged only after the last
 * argument, since help and version need none. The file's bytes are returned undecoded, because the
 * caller looks at how they begin to tell a game record from a script.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "replay/run.h"

namespace potamop::replay {

namespace {

constexpr const char* kUsage =
    "usage: potamop-replay SCRIPT [--dump FILE] [--shot FRAME:FILE.png]... [--timedemo]\n"
    "       potamop-replay RECORD.pmr [--dump FILE] [--shot FRAME:FILE.png]... [--timedemo]\n"
    "       potamop-replay --verify RECORD.pmr...\n"
    "       potamop-replay --help | --version\n"
    "Runs the game's own frames without a window, sound or waiting, from a script\n"
    "of timed input (see the manual, potamop-replay(6)). Reads and writes hisc.dat\n"
    "in the current folder as the game does, and keeps a record of each game over\n"
    "in replays/. A game record in place of the script is played as potamop --watch\n"
    "plays it. --verify proves records: one JSON line each, exit status 0 when all\n"
    "are proved, 1 when one is not, 2 when a file is not a readable record.\n"
    "\n"
    "  --dump FILE            one JSON line per frame with the whole game state;\n"
    "                         - is standard output\n"
    "  --shot FRAME:FILE.png  the 320 x 240 picture of frame FRAME; may be repeated\n"
    "  --timedemo             print how many frames ran and how fast, every frame\n"
    "                         drawn (else only the frames of shots are drawn)\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "Scripts may hold at most 16 MiB in all, 4096 bytes and 16 fields on a line.\n";

// Splits at the first colon, so the path may hold more of them: "120:a:b.png" gives frame 120 and
// path "a:b.png". An empty frame or path is refused.
std::optional<Shot> ParseShot(const std::string& arg) {
  const std::size_t colon = arg.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) return std::nullopt;
  Shot shot;
  const char* first = arg.data();
  const char* last = arg.data() + colon;
  const auto [end, ec] = std::from_chars(first, last, shot.frame);
  // The number must fill the whole part before the colon, so "12x:a.png" fails, as does one too
  // large for the type. Frame 0 must stay out: ShotTaker uses it to mark a shot as taken.
  if (ec != std::errc{} || end != last || shot.frame < 1 || shot.frame > kMaxFrame) return std::nullopt;
  shot.path = arg.substr(colon + 1);
  return shot;
}

}  // namespace

base::Result<Options> ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  bool have_script = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dump" || a == "--shot") {
      if (i + 1 == args.size())
        return base::Fail(a == "--dump" ? "--dump needs a file name" : "--shot needs FRAME:FILE.png");
      // The next argument is the value whatever it looks like, so "--dump --help" names a dump
      // file called "--help".
      const std::string& value = args[++i];
      if (a == "--dump") {
        if (o.dump_path) return base::Fail("--dump given twice");
        if (value.empty()) return base::Fail("--dump needs a file name");
        o.dump_path = value;
      } else {
        auto shot = ParseShot(value);
        if (!shot) {
          return base::Fail("bad --shot " + Quote(value) + ", expected FRAME:FILE.png with FRAME from 1 to " +
                            std::to_string(kMaxFrame));
        }
        o.shots.push_back(*shot);
      }
    } else if (a == "--timedemo") {
      o.timedemo = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return base::Fail("unknown option " + Quote(a));
    } else if (!have_script) {
      // A lone "-" also lands here as a path, and so does an empty argument, which is refused
      // after the loop.
      o.script_path = a;
      have_script = true;
    } else {
      return base::Fail("unexpected argument " + Quote(a));
    }
  }
  if (o.help || o.version) return o;
  if (!have_script || o.script_path.empty()) return base::Fail("no SCRIPT given");
  return o;
}

const char* Usage() { return kUsage; }

base::Result<std::string> ReadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // Saved at once, since building the message may change errno.
    const int err = errno;
    return base::Fail("cannot read script " + Quote(path) + ": " + std::strerror(err));
  }
  // One byte past the bound is enough for the parser to refuse the script,
  // so an endless source (a device, a pipe) is never read to its end.
  std::string text;
  char buf[65536];
  std::size_t n = 0;
  // The size test comes first, which keeps the subtraction from wrapping below zero; the text ends
  // at most one byte over the bound.
  while (text.size() <= kMaxScriptBytes &&
         (n = std::fread(buf, 1, std::min(sizeof buf, kMaxScriptBytes + 1 - text.size()), f)) > 0) {
    text.append(buf, n);
  }
  // fread returns 0 at the end of the file and on an error alike, so ferror tells them apart.
  // errno is read before fclose can change it.
  const int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err != 0) return base::Fail("cannot read script " + Quote(path) + ": " + std::strerror(err));
  return text;
}

}  // namespace potamop::replay
