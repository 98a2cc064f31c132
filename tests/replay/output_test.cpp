// The bench's output files: a shot or dump aimed at something that is no
// regular file is written in place and never removed or replaced, a failed
// one leaves what was there, a closed pipe on standard output ends nothing
// before the table is saved, and the script reader's bounds hold against an
// endless source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kReplay = POTAMOP_REPLAY_EXE;
const std::string kScript = "seed 1\n3 end\n";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "potamop-output-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    std::ofstream(path_ / "script.txt") << kScript;
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct BenchRun {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

// Runs the bench in `dir` with `args`; standard output goes to `out_fd`
// (the folder's stdout.txt when -1).
BenchRun RunBench(const fs::path& dir, const std::vector<std::string>& args, int out_fd = -1) {
  std::vector<const char*> argv{kReplay.c_str()};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int out = out_fd >= 0 ? out_fd : ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  BenchRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = Slurp(dir / "stderr.txt");
  return r;
}

bool IsCharDevice(const fs::path& p, dev_t rdev) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
}

// Shots and dumps aimed at device nodes made in the scratch folder (the
// numbers of the null and the full device): each node is written in place
// and stays a node, whether the write works or fails.
TEST(BenchOutput, DeviceNodesAreWrittenInPlaceAndSurvive) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  Scratch s;
  const dev_t null_dev = makedev(1, 3), full_dev = makedev(1, 7);
  const fs::path null_node = s.Path() / "null", full_node = s.Path() / "full";
  ASSERT_EQ(::mknod(null_node.c_str(), S_IFCHR | 0666, null_dev), 0);
  ASSERT_EQ(::mknod(full_node.c_str(), S_IFCHR | 0666, full_dev), 0);

  const BenchRun ok = RunBench(s.Path(), {"script.txt", "--shot", "2:null", "--dump", "null"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  const BenchRun shot = RunBench(s.Path(), {"script.txt", "--shot", "2:full"});
  EXPECT_EQ(shot.status, 1);
  EXPECT_NE(shot.err.find("cannot write shot \"full\""), std::string::npos) << shot.err;
  const BenchRun dump = RunBench(s.Path(), {"script.txt", "--dump", "full"});
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.err.find("cannot write dump \"full\""), std::string::npos) << dump.err;
  EXPECT_TRUE(IsCharDevice(null_node, null_dev));
  EXPECT_TRUE(IsCharDevice(full_node, full_dev));
  EXPECT_TRUE(fs::exists(s.Path() / "hisc.dat"));

  // The timedemo line that cannot be written is a failure too.
  const int full = ::open(full_node.c_str(), O_WRONLY);
  ASSERT_GE(full, 0);
  const BenchRun timedemo = RunBench(s.Path(), {"script.txt", "--timedemo"}, full);
  ::close(full);
  EXPECT_EQ(timedemo.status, 1);
  EXPECT_NE(timedemo.err.find("cannot write the timedemo line"), std::string::npos) << timedemo.err;
}

// A shot into a FIFO reaches its reader whole; the FIFO stays a FIFO.
TEST(BenchOutput, FifoGetsTheWholeShot) {
  Scratch s;
  const fs::path fifo = s.Path() / "shot.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::string received;
  std::thread reader([&] { received = Slurp(fifo); });
  const BenchRun r = RunBench(s.Path(), {"script.txt", "--shot", "2:shot.png", "--shot", "2:file.png"});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received, Slurp(s.Path() / "file.png"));
  EXPECT_EQ(received.substr(1, 3), "PNG");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A failed shot leaves the file it was aimed at as it was, and leaves no
// temporary file: here the folder of the shot is no folder at all.
TEST(BenchOutput, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
  Scratch s;
  std::ofstream(s.Path() / "old.png") << "old";
  ASSERT_EQ(::chmod(s.Path().c_str(), 0555), 0);
  const BenchRun r = RunBench(s.Path(), {"script.txt", "--shot", "2:old.png", "--dump", "old.png"});
  ::chmod(s.Path().c_str(), 0755);
  if (::geteuid() == 0) {
    EXPECT_EQ(r.status, 0) << "root writes in any folder";
  } else {
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Slurp(s.Path() / "old.png"), "old");
  }
  for (const auto& e : fs::directory_iterator(s.Path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "script.txt" || name == "old.png" || name == "hisc.dat" || name == "stderr.txt" ||
                name == "stdout.txt")
        << "stray " << name;
  }
}

// Standard output a pipe nobody reads: the dump fails (status 1), but the
// bench is not killed by SIGPIPE and still writes hisc.dat.
TEST(BenchOutput, ClosedPipeIsAWriteErrorNotTheEnd) {
  Scratch s;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const BenchRun r = RunBench(s.Path(), {"script.txt", "--dump", "-", "--timedemo"}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(fs::exists(s.Path() / "hisc.dat"));
}

// An endless script (a FIFO fed without end) is refused after its bound,
// with exit status 2 and the line, not read until memory runs out.
TEST(BenchOutput, EndlessScriptIsRefusedAtItsBound) {
  Scratch s;
  const fs::path fifo = s.Path() / "endless";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string zeros(65536, '\0');
    while (::write(fd, zeros.data(), zeros.size()) > 0) {
    }
    ::close(fd);
  });
  const BenchRun r = RunBench(s.Path(), {"endless"});
  writer.join();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script line 1: the script is longer than 16777216 bytes\n");
  EXPECT_FALSE(fs::exists(s.Path() / "hisc.dat"));
}

}  // namespace
