// Proving a score from its game record: the record is re-run headless with
// the game's own code, and only the re-run's score counts. Before that, a
// cheap look at its header refuses what cannot be a record, so that nothing
// a page's thread does for a record costs more than reading its header.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "records/track.h"
#include "records/verify.h"

namespace potamop::ranking {

// The longest game a record may claim: two hours at 60 frames a second. A
// record of that length fits the 1 MiB body cap; its re-run stays within a
// few seconds of one core.
inline constexpr std::int64_t kMaxProofFrames = 2 * 60 * 60 * 60;

// Records of either form are taken (the browser's game sends the unpacked
// one). look reads a record's header only (microseconds: for the threads that
// answer pages); prove re-runs it and names its game (the same game, the
// same digest); track reads the rag's track for the copy check (about the
// cost of reading it). All are safe to call from several threads at once.
struct Prover {
  std::function<base::Status(std::string_view record)> look;
  std::function<records::Verdict(std::string_view record)> prove;
  std::function<base::Result<records::Track>(std::string_view record)> track;
};

// Reads and re-runs records with the game's own code (the game records
// library).
Prover GameProver();

}  // namespace potamop::ranking
