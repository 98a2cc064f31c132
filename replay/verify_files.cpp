// potamop-replay --verify FILE...: one JSON line per record proved or not,
// one error line per file that is no readable record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "records/format.h"
#include "records/verify.h"
#include "replay/dump.h"
#include "replay/run.h"

namespace potamop::replay {

namespace {

// The whole file, refusing anything but a regular file of a record's size.
std::optional<std::string> ReadRecordFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > records::kMaxFileBytes) {
    error = "larger than any record may be";
  } else {
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size()) {
      bytes = std::move(data);
    } else {
      error = "cannot read the whole file";
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

int VerifyFiles(const std::vector<std::string>& files) {
  int status = 0;
  for (const std::string& file : files) {
    std::string error;
    const auto bytes = ReadRecordFile(file, error);
    if (!bytes) {
      std::fprintf(stderr, "error: %s: %s\n", file.c_str(), error.c_str());
      status = 2;
      continue;
    }
    const records::Verdict v = records::VerifyRecord(*bytes, records::kMaxFrames);
    if (v.kind == records::Verdict::Kind::kUnreadable) {
      std::fprintf(stderr, "error: %s: %s\n", file.c_str(), v.reason.c_str());
      status = 2;
      continue;
    }
    std::string line = "{\"file\":";
    AppendString(line, file);
    if (v.kind == records::Verdict::Kind::kVerified) {
      line += ",\"verified\":true,\"score\":" + std::to_string(v.score) +
              ",\"frames\":" + std::to_string(v.frames) + ",\"stamp\":";
      AppendString(line, v.stamp);
      line += ",\"rules\":";
      AppendString(line, v.rules);
    } else {
      line += ",\"verified\":false,\"frame\":" + std::to_string(v.frame) + ",\"reason\":";
      AppendString(line, v.reason);
      if (status == 0) status = 1;
    }
    line += "}\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace potamop::replay
