// Saving hisc.dat survives the game being killed at any moment: after every
// SIGKILL the file is whole, either the table it held or the one being
// saved, never cut short and never gone once it existed; whatever temporary
// files the kills leave behind, the next load and save work and remove
// them. All of it with nameless temporary files and with named ones (a file
// system without nameless files), and with two games saving at once.
//
// The kills land at random moments; POTAMOP_CRASH_SEED repeats a run and
// POTAMOP_CRASH_KILLS changes how many kills a run makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "scores/high_scores.h"
#include "tests/crash/crash_tables.h"
#include "tests/support/files.h"

namespace potamop {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// How a saver run ended.
struct Outcome {
  bool ready = false;  // it read the table and began saving
  int status = 0;      // as waitpid gives it
};

// Whether the savers name their temporary files from the start.
class KilledSaveTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    seed_ = EnvNumber("POTAMOP_CRASH_SEED", std::random_device{}());
    kills_ = static_cast<int>(EnvNumber("POTAMOP_CRASH_KILLS", 200));
    std::printf("crash test seed %llu, %d kills (POTAMOP_CRASH_SEED repeats it)\n",
                static_cast<unsigned long long>(seed_), kills_);
    random_.seed(seed_);
    file_ = dir_ / kHighScoreFile;
    bytes_a_ = FormatHighScores(crash::TableA());
    bytes_b_ = FormatHighScores(crash::TableB());
  }

  // Runs the saver for `saves` saves (0: endlessly); once it has begun
  // saving, kills it after `kill_after_us` microseconds unless that is
  // negative.
  Outcome RunSaver(long saves, long kill_after_us) {
    Outcome out;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return out;
    }
    const std::string dir = dir_.string(), count = std::to_string(saves);
    const char* argv[] = {HISC_SAVER_PATH, dir.c_str(), count.c_str(), GetParam() ? "named" : nullptr,
                          nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      ::close(fds[0]);
      ::close(fds[1]);
      return out;
    }
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(fds[1]);
    char byte;
    ssize_t n;
    while ((n = ::read(fds[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    out.ready = n == 1;
    if (out.ready && kill_after_us >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
      ::kill(pid, SIGKILL);
    }
    while (::waitpid(pid, &out.status, 0) < 0 && errno == EINTR) {
    }
    return out;
  }

  static bool Killed(const Outcome& o) { return WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGKILL; }
  static bool ExitedOk(const Outcome& o) { return WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0; }

  // Temporary files left beside hisc.dat.
  int Leftovers() const {
    int count = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name != kHighScoreFile) {
        EXPECT_TRUE(files::IsTemporaryName(name, kHighScoreFile)) << "stray file " << name;
        ++count;
      }
    }
    return count;
  }

  // Kills fall 0 to 20 ms after the saver has begun, or within twice
  // a clean run of two saves where the disk syncs slowly, so they spread
  // over several saves.
  long RandomDelayUs() { return std::uniform_int_distribution<long>(0, max_delay_us_)(random_); }
  void MeasureSaves() {
    const auto start = std::chrono::steady_clock::now();
    const Outcome clean = RunSaver(2, -1);
    ASSERT_TRUE(ExitedOk(clean)) << "status " << clean.status;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    max_delay_us_ = std::max<long>(max_delay_us_, 2 * us);
    std::printf("two clean saves took %lld us; kills fall within %ld us\n", static_cast<long long>(us),
                max_delay_us_);
  }

  std::uint64_t seed_ = 0;
  int kills_ = 0;
  long max_delay_us_ = 20000;
  std::mt19937_64 random_;
  testing::ScratchDir scratch_{"potamop-crash"};
  const fs::path& dir_ = scratch_.Path();
  fs::path file_;
  std::string bytes_a_, bytes_b_;
};

TEST_P(KilledSaveTest, FileIsAlwaysTheOldOrTheNewTableWhole) {
  SCOPED_TRACE("seed " + std::to_string(seed_));
  SaveHighScores(crash::TableA(), file_.string());
  MeasureSaves();
  int saw_a = 0, saw_b = 0;
  for (int k = 0; k < kills_; ++k) {
    const Outcome o = RunSaver(0, RandomDelayUs());
    ASSERT_TRUE(o.ready) << "kill " << k << ": the saver could not read the file left by the last kill";
    ASSERT_TRUE(Killed(o)) << "kill " << k << ": the saver ended by itself, status " << o.status;
    ASSERT_TRUE(fs::exists(file_)) << "kill " << k << ": hisc.dat is gone";
    const std::string bytes = ReadFile(file_);
    if (bytes == bytes_a_) {
      ++saw_a;
    } else if (bytes == bytes_b_) {
      ++saw_b;
    } else {
      FAIL() << "kill " << k << ": hisc.dat is neither table whole (" << bytes.size() << " bytes)";
    }
  }
  const int leftovers = Leftovers();
  std::printf("kills leaving table A: %d, table B: %d; temporary files left: %d\n", saw_a, saw_b, leftovers);
  // Kills that all fell before the first save or all at the same point would
  // prove nothing.
  if (kills_ >= 50) {
    EXPECT_GT(saw_a, 0);
    EXPECT_GT(saw_b, 0);
  }

  // The leftovers do not disturb the next run: it reads the table, saves
  // twice and ends with the table it started from, and no temporary file
  // is left.
  const std::string before = ReadFile(file_);
  const Outcome clean = RunSaver(2, -1);
  EXPECT_TRUE(clean.ready);
  EXPECT_TRUE(ExitedOk(clean)) << "status " << clean.status;
  EXPECT_EQ(ReadFile(file_), before);
  EXPECT_EQ(Leftovers(), 0);
  HighScoreTable t;
  LoadHighScores(t, file_.string());
  EXPECT_TRUE(crash::SameTable(t, before == bytes_a_ ? crash::TableA() : crash::TableB()));
}

// The very first save, with no hisc.dat yet, killed at any moment: there is
// either no file or the whole new one, never a cut one that the next start
// would read as a table.
TEST_P(KilledSaveTest, FirstSaveLeavesNoFileOrTheWholeFile) {
  SCOPED_TRACE("seed " + std::to_string(seed_));
  int absent = 0, whole = 0;
  for (int k = 0; k < kills_ / 4; ++k) {
    fs::remove(file_);
    const Outcome o = RunSaver(0, RandomDelayUs());
    ASSERT_TRUE(o.ready);
    ASSERT_TRUE(Killed(o)) << "status " << o.status;
    if (!fs::exists(file_)) {
      ++absent;
    } else {
      const std::string bytes = ReadFile(file_);
      ASSERT_TRUE(bytes == bytes_a_ || bytes == bytes_b_) << "kill " << k << ": " << bytes.size() << " bytes";
      ++whole;
    }
  }
  std::printf("first saves killed: %d left no file, %d a whole one\n", absent, whole);
}

// Two games saving in one folder at the same time: neither takes the
// other's temporary file for a stale one (its save would fail), the file is
// whole at the end, and no temporary file is left.
TEST_P(KilledSaveTest, TwoGamesSavingAtOnceBothSucceed) {
  SaveHighScores(crash::TableA(), file_.string());
  Outcome outcomes[2];
  std::thread runs[2];
  for (int i = 0; i < 2; ++i) runs[i] = std::thread([&, i] { outcomes[i] = RunSaver(300, -1); });
  for (auto& r : runs) r.join();
  for (const Outcome& o : outcomes) {
    EXPECT_TRUE(o.ready);
    EXPECT_TRUE(ExitedOk(o)) << "status " << o.status;
  }
  const std::string bytes = ReadFile(file_);
  EXPECT_TRUE(bytes == bytes_a_ || bytes == bytes_b_);
  EXPECT_EQ(Leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Nameless"; });

}  // namespace
}  // namespace potamop
