// A potamop-ranking server run by a test: started on a free loopback port
// in a scratch folder of its own, stopped (and reaped) at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace potamop::ranking::testing {

// A fresh scratch folder under TMPDIR (or /tmp), removed by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class RankingProcess {
 public:
  RankingProcess() = default;
  ~RankingProcess();
  RankingProcess(const RankingProcess&) = delete;
  RankingProcess& operator=(const RankingProcess&) = delete;

  // Starts the server with `args` (a --listen on 127.0.0.1:0 is added first)
  // in folder `dir` and waits until it says where it listens. False (with
  // what it printed in `output`) when it exits first.
  bool Start(const std::string& dir, const std::vector<std::string>& args);
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends `sig` and waits for the process; returns its wait status.
  int Stop(int sig);
  // What the process wrote to standard error (valid after Stop or Run).
  std::string Errors() const;

  // Runs the server with exactly `args` to its end (for command-line
  // errors); returns the wait status, standard error in `errors`.
  static int Run(const std::string& dir, const std::vector<std::string>& args, std::string& errors);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string err_file_;
};

// The database the tests run on: POTAMOP_RANKING_TEST_DB when set (a
// PostgreSQL started by the test command), else a SQLite file in `dir`.
std::string TestDatabase(const std::string& dir);

}  // namespace potamop::ranking::testing
