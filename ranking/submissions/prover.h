// Proving a score from its game record: the record is re-run headless with
// the game's own code, and only the re-run's score counts. Before that, a
// cheap look tells which game it is, so a game already on the board is
// answered at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "records/verify.h"

namespace potamop::ranking {

// The longest game a record may claim: two hours at 60 frames a second. A
// record of that length fits the 1 MiB body cap; its re-run stays within a
// few seconds of one core.
inline constexpr std::int64_t kMaxProofFrames = 2 * 60 * 60 * 60;

// identify tells which game a record holds without re-running it (the same
// game, the same digest); prove re-runs it. Both are safe to call from
// several threads at once.
struct Prover {
  std::function<records::Identity(std::string_view record)> identify;
  std::function<records::Verdict(std::string_view record)> prove;
};

// Reads and re-runs records with the game's own code (the game records
// library).
Prover GameProver();

}  // namespace potamop::ranking
