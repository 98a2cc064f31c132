// A potamop-ranking server run by a test: started on a free loopback port
// in a scratch folder of its own, stopped (and reaped) at the end; and the
// database of the test's own it keeps its board in.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace potamop::ranking::testing {

class RankingProcess {
 public:
  RankingProcess() = default;
  ~RankingProcess();
  RankingProcess(const RankingProcess&) = delete;
  RankingProcess& operator=(const RankingProcess&) = delete;

  // Starts the server with `args` (a --listen on 127.0.0.1:0 is added first)
  // in folder `dir` and waits until it says where it listens. False when it
  // exits first (what it said is in Errors()).
  bool Start(const std::filesystem::path& dir, const std::vector<std::string>& args);
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends `sig` and waits for the process; returns its wait status.
  int Stop(int sig);
  // What the process wrote to standard error so far.
  std::string Errors() const;

  // Runs the server with exactly `args` to its end (for command-line
  // errors and the operator's commands); returns the wait status, standard
  // error in `errors` and, if asked, standard output in `output`.
  static int Run(const std::filesystem::path& dir, const std::vector<std::string>& args, std::string& errors,
                 std::string* output = nullptr);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path err_file_;
};

// A board of the test's own: a new database on the PostgreSQL named by
// POTAMOP_RANKING_TEST_DB (started by the test command), dropped at the end;
// else a SQLite file in `dir`.
class TestDatabase {
 public:
  explicit TestDatabase(const std::filesystem::path& dir);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The server's --db; empty when the PostgreSQL database could not be made.
  const std::string& url() const { return url_; }

 private:
  std::string url_;
  std::string admin_url_;  // PostgreSQL: where the database was made from
  std::string name_;       // PostgreSQL: the database made
};

}  // namespace potamop::ranking::testing
