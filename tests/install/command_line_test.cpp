// The three programs' command lines as a shell user meets them: --help on
// standard output with status 0, --version, and every wrong option or value
// answered with the usage on standard error and status 2. The game runs with
// no display here, so a good command line ends in "no display" (status 1),
// while a bad one must be refused before any window is tried.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install/run_program.h"
#include "tests/support/param_name.h"

namespace {

using potamop::testing::Result;
using potamop::testing::RunProgram;

struct Invocation {
  const char* program;
  std::vector<std::string> args;
  int status;
  const char* out;  // expected start of stdout ("" for none)
  const char* err;  // expected to appear in stderr ("" for none at all)
};

std::string PathOf(const std::string& program) {
  if (program == "potamop") return POTAMOP_GAME_PATH;
  if (program == "potamop-replay") return POTAMOP_REPLAY_PATH;
  return POTAMOP_PASS_PATH;
}

std::string Shown(const Invocation& c) {
  std::string s = c.program;
  for (const auto& a : c.args) s += " '" + a + "'";
  return s;
}

// Failures show the command line, not the bytes of the case.
void PrintTo(const Invocation& c, std::ostream* os) { *os << Shown(c); }

constexpr const char* kGameUsage = "usage: potamop [--scale N] [--fullscreen]";
constexpr const char* kReplayUsage = "usage: potamop-replay SCRIPT";
constexpr const char* kPassUsage = "usage: potamop-pass SCORE";
const std::string kGameVersion = std::string("potamop ") + POTAMOP_VERSION + "\n";
const std::string kReplayVersion = std::string("potamop-replay ") + POTAMOP_VERSION + "\n";
const std::string kPassVersion = std::string("potamop-pass ") + POTAMOP_VERSION + "\n";

class CommandLine : public ::testing::TestWithParam<Invocation> {};

TEST_P(CommandLine, AnswersAsItShould) {
  const Invocation& c = GetParam();
  // No display of any kind, and no sound: a window cannot open.
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "SDL_AUDIODRIVER=dummy"};
  const Result r = RunProgram(PathOf(c.program), c.args, &env);
  EXPECT_EQ(r.status, c.status) << Shown(c) << "\nstderr: " << r.err;
  EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << Shown(c) << "\nstdout: " << r.out;
  if (*c.out == '\0') {
    EXPECT_EQ(r.out, "") << Shown(c);
  }
  if (*c.err == '\0') {
    EXPECT_EQ(r.err, "") << Shown(c);
  } else {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << Shown(c) << "\nstderr: " << r.err;
  }
  // A refused command line always shows how to use the program.
  if (c.status == 2) {
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << Shown(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        // The game: help and version, whatever else is given.
        Invocation{"potamop", {"--help"}, 0, kGameUsage, ""},
        Invocation{"potamop", {"-h"}, 0, kGameUsage, ""},
        Invocation{"potamop", {"--scale", "2", "--fullscreen", "--help"}, 0, kGameUsage, ""},
        Invocation{"potamop", {"--version"}, 0, kGameVersion.c_str(), ""},
        // Good options: accepted, then the missing display stops the game.
        Invocation{"potamop", {}, 1, "", "no display"},
        Invocation{"potamop", {"--scale", "1"}, 1, "", "no display"},
        Invocation{"potamop", {"--scale=8", "--fullscreen"}, 1, "", "no display"},
        // Bad ones: refused before any window.
        Invocation{"potamop", {"--scale", "0"}, 2, "", "--scale needs a number from 1 to 8, not '0'"},
        Invocation{"potamop", {"--scale", "9"}, 2, "", "not '9'"},
        Invocation{"potamop", {"--scale", "-1"}, 2, "", "not '-1'"},
        Invocation{"potamop", {"--scale", "2.5"}, 2, "", "not '2.5'"},
        Invocation{"potamop", {"--scale=x"}, 2, "", "not 'x'"},
        Invocation{"potamop", {"--scale="}, 2, "", "not ''"},
        Invocation{"potamop", {"--scale"}, 2, "", "--scale needs a number from 1 to 8"},
        Invocation{"potamop", {"--fullscreen=yes"}, 2, "", "option --fullscreen takes no value"},
        Invocation{"potamop", {"--full"}, 2, "", "unknown option '--full'"},
        Invocation{"potamop", {"-x", "--help"}, 2, "", "unknown option '-x'"},
        Invocation{"potamop", {"hisc.dat"}, 2, "", "unexpected argument 'hisc.dat'"},
        Invocation{"potamop", {"--watch"}, 2, "", "--watch needs a record file"},
        Invocation{"potamop", {"--watch="}, 2, "", "--watch needs a record file"},
        Invocation{"potamop", {"--watch", "a.pmr", "--help"}, 0, kGameUsage, ""},
        // The replay bench.
        Invocation{"potamop-replay", {"--help"}, 0, kReplayUsage, ""},
        Invocation{"potamop-replay", {"--version"}, 0, kReplayVersion.c_str(), ""},
        Invocation{"potamop-replay", {}, 2, "", "no SCRIPT given"},
        Invocation{"potamop-replay", {"a.script", "--fast"}, 2, "", "unknown option \"--fast\""},
        Invocation{"potamop-replay", {"a.script", "--shot", "0:a.png"}, 2, "", "bad --shot"},
        Invocation{"potamop-replay", {"--verify"}, 2, "", "--verify needs at least one record file"},
        // The check-number command.
        Invocation{"potamop-pass", {"--help"}, 0, kPassUsage, ""},
        Invocation{"potamop-pass", {"--version"}, 0, kPassVersion.c_str(), ""},
        Invocation{"potamop-pass", {}, 2, "", kPassUsage},
        Invocation{"potamop-pass", {"--verbose"}, 2, "", kPassUsage}),
    [](const auto& info) { return potamop::testing::ParamName(Shown(info.param)); });

// A record that cannot be watched is no fault of the command line: its
// reason goes to the error box (and standard error), status 2, no usage.
TEST(WatchCommandLine, AnUnreadableRecordGivesItsReasonAndStatus2) {
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "SDL_AUDIODRIVER=dummy"};
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {{{"--watch", "/nonexistent/a.pmr"}, "/nonexistent/a.pmr: No such file or directory"},
               {{"--watch=/dev/null"}, "/dev/null: not a regular file"},
               {{"--watch", "/etc/passwd"}, "/etc/passwd: not a game record"}};
  for (const auto& c : cases) {
    const Result r = RunProgram(POTAMOP_GAME_PATH, c.args, &env);
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
