// potamop-pass as a player runs it: the check numbers the game-over screen
// shows, and a usage error (status 2) for anything but a plain score.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

Result RunPass(const std::vector<std::string>& args) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{const_cast<char*>(POTAMOP_PASS_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Result r;
  r.out = Drain(out[0]);  // the outputs are a line or two: no pipe fills up
  r.err = Drain(err[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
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
