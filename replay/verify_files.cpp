// potamop-replay --verify FILE...: one JSON line per record proved or not,
// one error line per file that is no readable record.
#include <cstdio>

#include "records/format.h"
#include "records/store.h"
#include "records/verify.h"
#include "replay/dump.h"
#include "replay/run.h"

namespace potamop::replay {

// Takes the files in order, and a bad one does not stop those after it. Errors go to stderr, so
// stdout carries nothing but JSON lines.
int VerifyFiles(const std::vector<std::string>& files) {
  int status = 0;
  for (const std::string& file : files) {
    const auto bytes = records::ReadRecordFile(file);
    if (!bytes) {
      std::fprintf(stderr, "error: %s: %s\n", file.c_str(), bytes.error().c_str());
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
      line += ",\"digest\":";
      AppendString(line, v.digest);
    } else {
      line += ",\"verified\":false,\"frame\":" + std::to_string(v.frame) + ",\"reason\":";
      AppendString(line, v.reason);
      // Raises the status from 0 only, so a 2 set by an earlier unreadable file stays. An
      // unreadable file after an unverified one still turns 1 into 2.
      if (status == 0) status = 1;
    }
    line += "}\n";
    std::fputs(line.c_str(), stdout);
    // Pushes the line out before the next record is re-run, so a reader on a pipe gets each result
    // as soon as it is known.
    std::fflush(stdout);
  }
  return status;
}

}  // namespace potamop::replay
