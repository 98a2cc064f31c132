/*
 * Runs the ranking server's program as a child process with its standard error kept in a file, and
 * gives a test its own database. Start and Run both launch through Spawn: Start leaves the child
 * running once its port has been read from its output, and Stop or the destructor reaps it, while
 * Run waits for the child to end. TestDatabase picks SQLite or PostgreSQL from the environment and
 * drops only a database it created.
 */
#include "ranking_process.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"

namespace potamop::ranking::testing {

namespace {

// The child changes to `dir` before it opens `err_file` and runs the program, so relative paths
// among these and in `args` are resolved from there. A negative `out_fd` leaves standard output
// shared with the test; exit code 127 means the program never ran.
pid_t Spawn(const std::filesystem::path& dir, const std::vector<std::string>& args, int out_fd,
            const std::filesystem::path& err_file) {
  std::vector<char*> argv;
  std::string program = POTAMOP_RANKING_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, 2);
    if (out_fd >= 0) dup2(out_fd, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

RankingProcess::~RankingProcess() {
  if (pid_ > 0) Stop(SIGKILL);
}

bool RankingProcess::Start(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  err_file_ = dir / "server-stderr.txt";
  std::vector<std::string> all = {"--listen", "127.0.0.1:0"};
  all.insert(all.end(), args.begin(), args.end());
  pid_ = Spawn(dir, all, fds[1], err_file_);
  // With the parent's write end closed, a child that exits early gives end of file below instead
  // of a wait to the deadline.
  close(fds[1]);
  // The first line says "... listening on http://127.0.0.1:PORT/...".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  const auto at = line.find("127.0.0.1:");
  if (at == std::string::npos) {
    Stop(SIGKILL);
    return false;
  }
  port_ = std::atoi(line.c_str() + at + 10);
  return port_ > 0;
}

int RankingProcess::Stop(int sig) {
  // Also keeps kill from getting -1, which would signal every process the user may signal.
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

std::string RankingProcess::Errors() const { return potamop::testing::ReadFile(err_file_); }

int RankingProcess::Run(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        std::string& errors, std::string* output) {
  const std::filesystem::path err_file = dir / "run-stderr.txt";
  const std::filesystem::path out_file = dir / "run-stdout.txt";
  const int out = output != nullptr ? open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  const pid_t pid = Spawn(dir, args, out, err_file);
  if (out >= 0) close(out);
  int status = 0;
  // Bounded: a server that did start after all is stopped after 20 s.
  for (int i = 0; i < 2000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    // The last of 2000 waits of 10 ms: the child is killed and reaped here, so `status` shows
    // SIGKILL.
    if (i == 1999) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    usleep(10000);
  }
  errors = potamop::testing::ReadFile(err_file);
  if (output != nullptr) *output = potamop::testing::ReadFile(out_file);
  return status;
}

namespace {

// Runs one statement on the PostgreSQL at `url`; false (said on stderr)
// when it fails.
bool Execute(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(conn, sql.c_str());
    // True only for statements that return no rows; a SELECT would count as failed.
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  if (!ok) std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
  PQfinish(conn);
  return ok;
}

}  // namespace

TestDatabase::TestDatabase(const std::filesystem::path& dir) {
  const char* url = std::getenv("POTAMOP_RANKING_TEST_DB");
  if (url == nullptr || *url == '\0') {
    url_ = "sqlite:" + (dir / "ranking.db").string();
    return;
  }
  // postgresql://USER@HOST:PORT/DATABASE[?…]: the same server, a new database.
  admin_url_ = url;
  const auto scheme = admin_url_.find("://");
  // Searching past "://" finds the slash before the database name, not one of the scheme's.
  const auto slash = admin_url_.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (scheme == std::string::npos || slash == std::string::npos) return;
  const auto query = admin_url_.find('?', slash);
  static std::atomic<int> made{0};
  name_ = "potamop_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
  if (!Execute(admin_url_, "CREATE DATABASE " + name_)) {
    // An empty name tells the destructor there is nothing to drop.
    name_.clear();
    return;
  }
  url_ = admin_url_.substr(0, slash + 1) + name_ +
         (query == std::string::npos ? std::string() : admin_url_.substr(query));
}

TestDatabase::~TestDatabase() {
  // Runs from the original database, as PostgreSQL cannot drop the one a session is connected to;
  // FORCE ends sessions still open on it.
  if (!name_.empty()) Execute(admin_url_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

}  // namespace potamop::ranking::testing
