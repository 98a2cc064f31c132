/*
 * Turns the argument list into a GameCommand or a one-line error. ParseGameCommandLine walks the
 * list once, SplitValue separates the "--name=value" form and ParseScale checks the number; the
 * first bad argument ends the parse. Nothing is printed here: the caller shows the error or the
 * usage text and picks the exit status.
 */
#include "app/command_line.h"

#include <charconv>

namespace potamop {

namespace {

// The usage text and the --scale error messages spell this limit out as 8, so they change together
// with it.
constexpr int kMaxScale = 8;

constexpr char kUsage[] =
    "usage: potamop [--scale N] [--fullscreen] [--watch RECORD.pmr]\n"
    "       potamop --help | --version\n"
    "Plays ポタモップ, soaking up falling drops with a rag. The high-score table\n"
    "hisc.dat is kept in the current folder.\n"
    "\n"
    "  --scale N     window of N times 320 x 240 pixels, N from 1 to 8\n"
    "                (default: the largest under half the screen's height)\n"
    "  --fullscreen  start in full screen, as after Alt+F8\n"
    "  --watch FILE  play a game record (replays/*.pmr) again, to its game over;\n"
    "                Escape ends it\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

// "--name=value" splits into name and value; anything else is left whole.
bool SplitValue(const std::string& arg, std::string& name, std::string& value) {
  // The first '=' splits, so "--watch=a=b.pmr" gives the value "a=b.pmr".
  const std::size_t eq = arg.find('=');
  if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return false;
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

// The whole text must be the number: "3x" stops before its end and fails. A number out of range,
// such as 9, is still stored in scale, so callers must go by the return value.
bool ParseScale(const std::string& text, int& scale) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, scale);
  return ec == std::errc{} && end == last && scale >= 1 && scale <= kMaxScale;
}

}  // namespace

base::Result<GameCommand> ParseGameCommandLine(const std::vector<std::string>& args) {
  GameCommand command;
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    const bool has_value = SplitValue(args[i], name, value);
    if (name == "--scale") {
      if (!has_value) {
        if (i + 1 == args.size()) return base::Fail("--scale needs a number from 1 to 8");
        value = args[++i];
      }
      if (!ParseScale(value, command.options.scale)) {
        return base::Fail("--scale needs a number from 1 to 8, not '" + value + "'");
      }
      continue;
    }
    if (name == "--watch") {
      if (!has_value) {
        if (i + 1 == args.size()) return base::Fail("--watch needs a record file");
        value = args[++i];
      }
      // An empty name must fail here, since an empty watch in the options means an ordinary game.
      if (value.empty()) return base::Fail("--watch needs a record file");
      command.options.watch = value;
      continue;
    }
    if (has_value) return base::Fail("option " + name + " takes no value");
    if (name == "--fullscreen") {
      command.options.full_screen = true;
    } else if (name == "--help" || name == "-h") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (!name.empty() && name[0] == '-') {
      return base::Fail("unknown option '" + name + "'");
    } else {
      return base::Fail("unexpected argument '" + name + "'");
    }
  }
  // Settled after the loop, so a bad argument later on the line still fails, and help wins over
  // version in either order.
  if (help)
    command.action = GameCommand::Help;
  else if (version)
    command.action = GameCommand::Version;
  return command;
}

const char* GameUsage() { return kUsage; }

}  // namespace potamop
