#include "files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace potamop::files {

namespace {

constexpr int kMaxLinks = 40;
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLetters = 6;

bool g_named_only = false;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A fresh temporary name for `name`.
std::string TemporaryName(const std::string& name) {
  static std::uint64_t counter = 0;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t x = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (++counter * 0xBF58476D1CE4E5B9u);
  std::string out = name + ".";
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    out += kLetters[x % 36];
    x /= 36;
  }
  out += kTemporarySuffix;
  return out;
}

// Nameless files are linked into place through /proc; without it they
// cannot be given a name without privileges.
bool NamelessPossible() { return !g_named_only && ::access("/proc/self/fd", X_OK) == 0; }

}  // namespace

base::Failure ErrnoFailure(int err) {
  return base::Fail(err == kNotRegularFile ? "not a regular file" : std::strerror(err), err);
}

void UseNamedTemporariesOnly(bool named_only) { g_named_only = named_only; }

bool IsTemporaryName(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + 1 + kRandomLetters + kTemporarySuffix.size()) return false;
  if (entry.substr(0, name.size()) != name || entry[name.size()] != '.') return false;
  if (entry.substr(entry.size() - kTemporarySuffix.size()) != kTemporarySuffix) return false;
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    const char c = entry[name.size() + 1 + i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

base::Result<Destination> Resolve(const std::string& path) {
  Destination out;
  std::string p = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return ErrnoFailure(errno);
      out.path = p;
      out.exists = false;
      return out;
    }
    if (!S_ISLNK(st.st_mode)) {
      out.path = p;
      out.exists = true;
      out.st = st;
      return out;
    }
    if (links == kMaxLinks) return ErrnoFailure(ELOOP);
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0) return ErrnoFailure(errno);
    if (static_cast<std::size_t>(n) == target.size()) return ErrnoFailure(ENAMETOOLONG);  // changed meanwhile
    const std::string to(target.data(), static_cast<std::size_t>(n));
    if (to.empty()) return ErrnoFailure(ENOENT);
    p = to[0] == '/' ? to : Join(FolderOf(p), to);
  }
}

base::Result<int> OpenRegularFile(const std::string& path) {
  // Asked first, so that nothing but a regular file is ever opened: opening
  // a FIFO waits for a writer, and opening a device can do anything.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ErrnoFailure(errno);
  if (!S_ISREG(st.st_mode)) return ErrnoFailure(kNotRegularFile);
  // Non-blocking, in case something else took its place meanwhile.
  const int f = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return ErrnoFailure(errno);
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : kNotRegularFile;
    ::close(f);
    return ErrnoFailure(err);
  }
  const int flags = ::fcntl(f, F_GETFL);
  if (flags < 0 || ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(f);
    return ErrnoFailure(err);
  }
  return f;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  const int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Only our own temporary file: the file aimed at is never removed.
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (folder_fd_ >= 0) ::close(folder_fd_);  // and with it the folder's lock
  folder_fd_ = -1;
  errno = saved;
}

base::Status OutputFile::Open(const std::string& path, const OutputOptions& options) {
  Discard();
  committed_ = false;
  in_place_ = false;
  nameless_ = false;
  written_ = 0;
  if (path == "-") {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) return ErrnoFailure(errno);
    in_place_ = true;
    return {};
  }
  const base::Result<Destination> resolved = Resolve(path);
  if (!resolved) return resolved.failure();
  const Destination& d = *resolved;
  dest_ = d.path;
  if (d.exists && !S_ISREG(d.st.st_mode)) {
    if (options.non_regular == NonRegular::kRefuse) return ErrnoFailure(kNotRegularFile);
    // Never created, truncated or replaced: a folder fails here (EISDIR).
    fd_ = OpenRetrying(dest_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return ErrnoFailure(errno);
    in_place_ = true;
    return {};
  }
  folder_ = FolderOf(dest_);
  base_ = NameOf(dest_);

  // Writers share the folder's lock while a temporary name of theirs may
  // exist; stale names are removed only under the lock held alone, so a
  // name that another writer is about to rename is never taken from it. A
  // folder we may not read goes without (and without the clean-up).
  folder_fd_ = OpenRetrying(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ >= 0) {
    if (options.remove_stale && ::flock(folder_fd_, LOCK_EX | LOCK_NB) == 0) {
      if (DIR* dir = ::fdopendir(::dup(folder_fd_))) {
        while (const dirent* e = ::readdir(dir)) {
          struct stat st {};
          if (IsTemporaryName(e->d_name, base_) &&
              ::fstatat(folder_fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(folder_fd_, e->d_name, 0);
          }
        }
        ::closedir(dir);
      }
    }
    while (::flock(folder_fd_, LOCK_SH) != 0 && errno == EINTR) {
    }
  }

  if (base::Status opened = OpenTemporary(); !opened) return opened;
  if (d.exists) {
    struct stat mine {};
    if (::fstat(fd_, &mine) != 0) return ErrnoFailure(errno);
    if (options.keep_owner && (mine.st_uid != d.st.st_uid || mine.st_gid != d.st.st_gid) &&
        ::fchown(fd_, d.st.st_uid, d.st.st_gid) != 0) {
      // Only the owner's right could give it back its file: rewrite it in place.
      Discard();
      fd_ = OpenRetrying(dest_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) return ErrnoFailure(errno);
      in_place_ = true;
      return {};
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd_, d.st.st_mode & 07777) != 0) return ErrnoFailure(errno);
  }
  return {};
}

base::Status OutputFile::OpenTemporary() {
  if (NamelessPossible()) {
    fd_ = OpenRetrying(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      nameless_ = true;
      return {};
    }
    // A file system without nameless files: a named one, below.
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = Join(folder_, TemporaryName(base_));
    fd_ = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = name;
      return {};
    }
    if (errno != EEXIST) return ErrnoFailure(errno);
  }
  return ErrnoFailure(EEXIST);
}

base::Status OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return ErrnoFailure(EBADF);
  if (!WriteAll(fd_, bytes)) return ErrnoFailure(errno);
  written_ += bytes.size();
  return {};
}

base::Status OutputFile::Commit() {
  if (fd_ < 0) return ErrnoFailure(EBADF);
  if (in_place_) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
      if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0 || ::fsync(fd_) != 0)
        return ErrnoFailure(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    committed_ = true;
    if (::close(fd) != 0) return ErrnoFailure(errno);
    return {};
  }
  if (::fsync(fd_) != 0) return ErrnoFailure(errno);
  if (nameless_) {
    // The name appears only now, already complete, just before the rename.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; temp_.empty(); ++attempt) {
      const std::string name = Join(folder_, TemporaryName(base_));
      if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
      } else if (errno != EEXIST || attempt == 100) {
        return ErrnoFailure(errno);
      }
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return ErrnoFailure(errno);
  if (::rename(temp_.c_str(), dest_.c_str()) != 0) return ErrnoFailure(errno);
  committed_ = true;
  temp_.clear();

  // The rename is only lasting once the folder is on disk too. A folder the
  // file system cannot sync (EINVAL), or that may be written but not read,
  // is no failure: the new file is in place either way.
  if (folder_fd_ >= 0 && ::fsync(folder_fd_) != 0 && errno != EINVAL) return ErrnoFailure(errno);
  return {};
}

base::Status WriteWholeFile(const std::string& path, std::string_view bytes, const OutputOptions& options) {
  OutputFile out;
  if (base::Status opened = out.Open(path, options); !opened) return opened;
  if (base::Status written = out.Write(bytes); !written) return written;
  return out.Commit();
}

}  // namespace potamop::files
