// potamop-pass as a player runs it: the check numbers the game-over screen
// shows, and a usage error (status 2) for anything but a plain score.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install/run_program.h"

namespace {

using potamop::testing::Result;

Result RunPass(const std::vector<std::string>& args) {
  return potamop::testing::RunProgram(POTAMOP_PASS_PATH, args);
}

TEST(PotamopPass, PrintsTheCheckNumberOfTheGameOverScreen) {
  // (score mod 99991) * 7919 mod 89989 + 10007, worked out by hand.
  const struct {
    const char* score;
    const char* code;
  } cases[] = {
      {"0", "10007"},     {"1", "17926"},          {"1234", "63241"},     {"99990", "17606"},
      {"99991", "10007"}, {"2147483647", "91055"}, {"00001234", "63241"},
  };
  for (const auto& c : cases) {
    const Result r = RunPass({c.score});
    EXPECT_EQ(r.status, 0) << c.score;
    EXPECT_EQ(r.out, std::string(c.code) + "\n") << c.score;
    EXPECT_EQ(r.err, "") << c.score;
  }
}

TEST(PotamopPass, AnythingButOnePlainScoreIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {},      {"1", "2"}, {""},    {"-1"},  {"+5"}, {" 5"}, {"5 "}, {"2147483648"}, {"99999999999999999999"},
      {"12a"}, {"0x10"},   {"1e3"}, {"3.0"},
  };
  for (const auto& args : cases) {
    const std::string shown = args.empty() ? "(none)" : "'" + args[0] + "'";
    const Result r = RunPass(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_NE(r.err.find("usage: potamop-pass SCORE"), std::string::npos) << shown;
  }
}

}  // namespace
