/*
 * Turns records into files named by time and score, reads such files back and thins out their
 * folder. A record is written to a temporary file, synced, and only then renamed to the first free
 * name. RecordStore queues records with their tables; one thread, started by the first Submit,
 * takes them in order, works on the disk without the lock, and prunes only after a successful
 * write. mutex_ guards the queue and the two flags; wake_ announces work or the end, idle_ that
 * nothing is queued or being written.
 */
#include "records/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace potamop::records {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSameName = 1000;  // "-2" .. "-1000"

// Succeeds only when the number uses up all n characters: "20x4" stops at the x and is refused.
// Characters after the first n are not looked at.
bool Digits(std::string_view s, std::size_t n, int& out) {
  if (s.size() < n) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + n, out);
  return ec == std::errc{} && p == s.data() + n;
}

// Writes all of `bytes` to `fd`.
bool WriteAll(int fd, std::string_view bytes) {
  // One write may take only part of the bytes, so the loop drops what was taken and goes on; a
  // signal's interruption is just tried again.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Renames `from` to `to` unless `to` exists (EEXIST then).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the flag is not supported here. Others go back to the caller,
  // EEXIST among them, which makes it try another name.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string Errno(int err) { return std::strerror(err); }

}  // namespace

// A score of 1234 with n = 3 ends the name in "-1234-3.pmr"; with n = 1 it ends in "-1234.pmr".
std::string RecordFileName(const DateTime& t, std::int32_t score, int n) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, static_cast<int>(score));
  std::string name = text;
  if (n >= 2) {
    name += '-';
    name += std::to_string(n);
  }
  name += ".pmr";
  return name;
}

// The shortest name has 16 characters up to the score, one digit and ".pmr", 21 in all; that check
// must come before name[8] and name[15] are read.
std::optional<RecordFileInfo> ParseRecordFileName(std::string_view name) {
  // YYYYMMDD-HHMMSS-SCORE[-N].pmr
  if (name.size() < 21 || !name.ends_with(".pmr") || name[8] != '-' || name[15] != '-') return std::nullopt;
  RecordFileInfo info;
  DateTime& t = info.time;
  if (!Digits(name.substr(0), 4, t.year) || !Digits(name.substr(4), 2, t.month) ||
      !Digits(name.substr(6), 2, t.day) || !Digits(name.substr(9), 2, t.hour) ||
      !Digits(name.substr(11), 2, t.minute) || !Digits(name.substr(13), 2, t.second))
    return std::nullopt;
  std::string_view rest = name.substr(16, name.size() - 16 - 4);
  // The score may be negative; a "-N" suffix follows it.
  std::size_t cut = rest.find('-', 1);
  // The search starts at index 1 to pass over a minus sign: "-5-2" gives score -5 and N 2. Without
  // a second dash cut is npos and the score takes all of rest.
  std::string_view score = rest.substr(0, cut);
  const auto [p, ec] = std::from_chars(score.data(), score.data() + score.size(), info.score);
  if (ec != std::errc{} || p != score.data() + score.size() || score.empty()) return std::nullopt;
  if (cut != std::string_view::npos) {
    std::string_view n = rest.substr(cut + 1);
    const auto [q, ec2] = std::from_chars(n.data(), n.data() + n.size(), info.n);
    // An N below 2 is refused, as RecordFileName writes no suffix for it.
    if (ec2 != std::errc{} || q != n.data() + n.size() || n.empty() || info.n < 2) return std::nullopt;
  }
  return info;
}

std::vector<std::string> RecordsToRemove(const std::vector<std::string>& names, const HighScoreTable& table,
                                         std::size_t recent) {
  struct Entry {
    std::string name;
    RecordFileInfo info;
  };
  std::vector<Entry> entries;
  for (const std::string& n : names) {
    // Names that do not parse never enter the list, so files of other kinds are not picked for
    // removal.
    if (auto info = ParseRecordFileName(n)) entries.push_back({n, *info});
  }
  const auto key = [](const Entry& e) {
    const DateTime& t = e.info.time;
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, e.info.n, e.name);
  };
  // Sorts the newest first, so the first `recent` entries are the ones kept whatever their score.
  // The name as last key settles ties.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) > key(b); });
  std::vector<std::string> remove;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < recent) continue;
    const Entry& e = entries[i];
    bool in_table = false;
    for (int place = 1; place <= kPlaces && !in_table; ++place) {
      in_table = table.Scores[place] == e.info.score && table.Stamps[place] == FormatStamp(e.info.time);
    }
    if (!in_table) remove.push_back(e.name);
  }
  return remove;
}

base::Result<std::string> WriteRecordFile(const std::string& folder, const Record& record) {
  const base::Result<std::string> bytes = EncodeRecord(record);
  if (!bytes) return bytes.failure();
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    const int err = errno;
    return base::Fail("cannot make " + folder + ": " + Errno(err), err);
  }
  // Made in the same folder because a rename cannot cross file systems; mkostemp replaces the X's
  // in this string with the real name.
  std::string temp = folder + "/.record-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return base::Fail("cannot write in " + folder + ": " + Errno(err), err);
  }
  ::fchmod(fd, 0644);
  // The data is synced before the rename, so that a crash does not leave a final name on a partly
  // stored file.
  const bool written = WriteAll(fd, *bytes) && ::fsync(fd) == 0;
  // Saved at once, since close may change errno. The message then uses this value if the write
  // failed, and close's own if only close did.
  const int write_err = errno;
  if (::close(fd) != 0 || !written) {
    const int err = written ? errno : write_err;
    ::unlink(temp.c_str());
    return base::Fail("cannot write in " + folder + ": " + Errno(err), err);
  }
  for (int n = 1; n <= kMaxSameName; ++n) {
    std::string name = RecordFileName(record.result.game_over, record.result.score, n);
    const int err = RenameNoReplace(temp, folder + "/" + name);
    if (err == 0) {
      // Syncs the folder too, so that the new name itself lasts through a crash. This is best
      // effort: the record counts as written even if it fails.
      const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
      return name;
    }
    if (err != EEXIST) {
      ::unlink(temp.c_str());
      return base::Fail("cannot name " + folder + "/" + name + ": " + Errno(err), err);
    }
  }
  ::unlink(temp.c_str());
  return base::Fail("too many records named " + RecordFileName(record.result.game_over, record.result.score));
}

// The whole file, refusing anything but a regular file of a record's size.
base::Result<std::string> ReadRecordFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The checks below use the
  // open descriptor, so they apply to the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    return base::Fail(std::strerror(err), err);
  }
  struct stat st {};
  // Stands as the result if the file yields fewer bytes than its size promised; the branches below
  // replace it.
  base::Result<std::string> bytes = base::Fail("cannot read the whole file");
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    bytes = base::Fail(std::strerror(err), err);
  } else if (!S_ISREG(st.st_mode)) {
    bytes = base::Fail("not a regular file");
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    bytes = base::Fail("larger than any record may be");
  } else {
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size()) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

void PruneRecords(const std::string& folder, const HighScoreTable& table) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  // A file that cannot be removed does not stop the removal of the others.
  for (const std::string& n : RecordsToRemove(names, table)) fs::remove(fs::path(folder) / n, ec);
}

// --- the writing thread ---

RecordStore::~RecordStore() {
  {
    // Set under the lock, so the change cannot slip in between the thread's check of stop_ and its
    // wait, where the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RecordStore::Submit(Record record, const HighScoreTable& table) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(record), table});
    // Started under the lock, so two callers cannot both start a thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void RecordStore::Flush() {
  std::unique_lock lock(mutex_);
  // The queue alone is not enough: a job leaves it before its file is written, and busy_ covers
  // that gap.
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void RecordStore::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    // Tested on the queue and not on stop_, so jobs still waiting at shut-down are written first.
    if (jobs_.empty()) return;  // stopping, and nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // The lock is released during the disk work, so Submit can queue another game meanwhile.
    lock.unlock();
    if (const base::Result<std::string> name = WriteRecordFile(folder_, job.record)) {
      PruneRecords(folder_, job.table);
    } else {
      std::fprintf(stderr, "potamop: game record not kept: %s\n", name.error().c_str());
    }
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace potamop::records
