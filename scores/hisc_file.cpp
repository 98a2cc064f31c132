// Reading and writing hisc.dat. This file needs nothing but the C library, so
// the fuzzer can build it on its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "base/hex.h"
#include "files/output_file.h"
#include "scores/high_scores.h"

namespace potamop {

FileError FileErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return FileError(2, "ファイルが見つかりません");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileError(3, "不正なファイル名です");
    case EMFILE:
    case ENFILE:
      return FileError(4, "オープンしたファイルが多すぎます");
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder where the file should be cannot be read or replaced; to the
    // player that is a file they may not use.
    case EISDIR:
      return FileError(5, "ファイルへのアクセスが拒否されました");
    default:
      return FileError(err, "I/O エラー (" + std::to_string(err) + ")");
  }
}

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfFile = 26;  // Ctrl-Z: nothing from it on is read
constexpr std::size_t kMaxNumberBytes = 32;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Thrown by the reader when it was asked to stop.
struct Stopped {};

// A file descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The bytes of hisc.dat, either all in memory or pulled from a file in
// chunks, so a stamp line of any length costs only its own copy.
class ByteStream {
 public:
  explicit ByteStream(std::string_view bytes)
      : cur_(bytes.data()), end_(bytes.data() + bytes.size()), at_end_(true) {
    CutAtEndOfFile();
  }
  ByteStream(int fd, const std::function<bool()>& stop) : fd_(fd), stop_(stop), buffer_(kChunkBytes) {}

  // The next byte, or -1 at the end of the file.
  int Peek() {
    if (cur_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(*cur_);
  }
  void Skip() { ++cur_; }

  // Takes the bytes up to the next CR or the end of the file, leaving the CR
  // unread; appends them to `out` when it is given.
  void TakeLine(std::string* out) {
    for (;;) {
      if (cur_ == end_ && !Refill()) return;
      const void* cr = std::memchr(cur_, kCr, static_cast<std::size_t>(end_ - cur_));
      const char* stop = cr ? static_cast<const char*>(cr) : end_;
      if (out) out->append(cur_, stop);
      cur_ = stop;
      if (cr) return;
    }
  }

 private:
  bool Refill() {
    if (at_end_) return false;
    ssize_t n;
    do {
      // Between chunks, and after a read a signal interrupted: a signal
      // that asks the game to end stops a long read here.
      if (stop_ && stop_()) throw Stopped{};
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw FileErrorFromErrno(errno);
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    cur_ = buffer_.data();
    end_ = cur_ + n;
    CutAtEndOfFile();
    return cur_ != end_;
  }

  void CutAtEndOfFile() {
    if (cur_ == end_) return;
    if (const void* z = std::memchr(cur_, kEndOfFile, static_cast<std::size_t>(end_ - cur_))) {
      end_ = static_cast<const char*>(z);
      at_end_ = true;
    }
  }

  int fd_ = -1;
  std::function<bool()> stop_;
  std::vector<char> buffer_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  bool at_end_ = false;
};

// A score's text: an optional sign and decimal digits within the 32-bit
// range, or unsigned hexadecimal after "$", "x", "X", "0x" or "0X" whose
// value fits in 32 bits, taken as that bit pattern ("$FFFFFFFF" is -1).
bool ParseNumber(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
    i = 1;
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    i = 2;
  }
  if (i > 0) {
    if (i == s.size()) return false;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
      const int d = base::HexDigit(s[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFu) return false;
    }
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  if (i == s.size()) return false;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > limit) return false;
  }
  out = static_cast<std::int32_t>(negative ? -v : v);
  return true;
}

// Skips the bytes up to 32 (blanks, control bytes, line ends), then converts
// the run of bytes above 32 that follows, at most 32 of them. When the run is
// longer, its first 32 bytes are the number and the rest of the run goes with
// the rest of the line, which the caller skips. The end of the file reads as 0.
std::int32_t ReadScore(ByteStream& in) {
  int c;
  while ((c = in.Peek()) >= 0 && c <= 32) in.Skip();
  char run[kMaxNumberBytes];
  std::size_t len = 0;
  while (len < kMaxNumberBytes && (c = in.Peek()) > 32) {
    run[len++] = static_cast<char>(c);
    in.Skip();
  }
  if (len == 0) return 0;
  std::int32_t value = 0;
  if (!ParseNumber(std::string_view(run, len), value)) {
    throw FileError(kNotANumber, "入力値が数値ではありません");
  }
  return value;
}

// Passes a line end: a CR, and an LF right after it. A lone LF is text.
void SkipLineEnd(ByteStream& in) {
  if (in.Peek() == kCr) {
    in.Skip();
    if (in.Peek() == kLf) in.Skip();
  }
}

void ReadPlaces(HighScoreTable& table, ByteStream& in) {
  for (int n = 1; n <= kPlaces; ++n) {
    // A score that does not convert leaves its place as it was (and the
    // places after it too); before the first read that is 0 and empty, so a
    // bad tenth score leads to the default table.
    table.Scores[n] = ReadScore(in);
    in.TakeLine(nullptr);
    SkipLineEnd(in);
    std::string stamp;
    in.TakeLine(&stamp);
    table.Stamps[n] = std::move(stamp);
    SkipLineEnd(in);
  }
}

// The error for what the file helpers report: an errno value, or a path
// that leads to no regular file (a FIFO, a device, a socket, a folder),
// which the player may not use as the table.
FileError ErrorFrom(int err) {
  if (err == files::kNotRegularFile) return FileErrorFromErrno(EACCES);
  return FileErrorFromErrno(err);
}

}  // namespace

void ParseHighScores(HighScoreTable& table, std::string_view bytes) {
  ByteStream in(bytes);
  ReadPlaces(table, in);
}

bool LoadHighScores(HighScoreTable& table, const std::string& path, const std::function<bool()>& stop) {
  const base::Result<int> opened = files::OpenRegularFile(path);
  if (!opened) throw ErrorFrom(opened.code());
  UniqueFd fd(*opened);
  ByteStream in(fd.Get(), stop);
  try {
    ReadPlaces(table, in);
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

std::string FormatHighScores(const HighScoreTable& table) {
  std::size_t size = 0;
  for (int n = 1; n <= kPlaces; ++n) size += 15 + table.Stamps[n].size();
  std::string out;
  out.reserve(size);
  for (int n = 1; n <= kPlaces; ++n) {
    out += std::to_string(table.Scores[n]);
    out += "\r\n";
    out += table.Stamps[n];
    out += "\r\n";
  }
  return out;
}

// The new table goes to a temporary file beside the old one, is synced, and
// then renamed over it, so a failure or a kill at any step leaves the old
// file as it was, and a kill leaves no temporary file behind for long: the
// next save removes it. A hisc.dat that is a symbolic link keeps pointing
// where it did; the regular file it names is replaced, in that file's
// folder, keeping its owner, group and mode, so a run as root leaves the
// player their table. A hisc.dat the player made read-only stays unwritten
// (code 5), as an in-place rewrite would have found it, and one that is no
// regular file (a FIFO, a device, a socket, a folder) is never written nor
// replaced (code 5 too).
void SaveHighScores(const HighScoreTable& table, const std::string& path) {
  const std::string bytes = FormatHighScores(table);
  const base::Result<files::Destination> resolved = files::Resolve(path);
  if (!resolved) throw ErrorFrom(resolved.code());
  const files::Destination& dest = *resolved;
  if (dest.exists && S_ISREG(dest.st.st_mode) &&
      ::faccessat(AT_FDCWD, dest.path.c_str(), W_OK, AT_EACCESS) != 0) {
    throw ErrorFrom(errno);
  }
  files::OutputOptions options;
  options.non_regular = files::NonRegular::kRefuse;
  options.keep_owner = true;
  options.remove_stale = true;
  if (const base::Status saved = files::WriteWholeFile(path, bytes, options); !saved)
    throw ErrorFrom(saved.code());
}

}  // namespace potamop
