// Proving a score from its game record: the record is re-run headless with
// the game's own code, and only the re-run's score counts. Before that, a
// cheap look tells which game it is, so a game already on the board is
// answered at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace potamop::ranking {

// The longest game a record may claim: two hours at 60 frames a second. A
// record of that length fits the 1 MiB body cap; its re-run stays within a
// few seconds of one core.
inline constexpr std::int64_t kMaxProofFrames = 2 * 60 * 60 * 60;

// Which game a record holds, read without re-running it.
struct RecordIdentity {
  bool readable = false;
  std::string digest;  // same game -> same digest
  std::string reason;  // why it cannot be read
};

struct Proof {
  enum class Kind { kProven, kDisagrees, kUnreadable };
  Kind kind = Kind::kUnreadable;
  std::int32_t score = 0;
  std::int64_t frames = 0;
  std::string rules;
  std::string digest;  // same game -> same digest
  std::int64_t frame = 0;
  std::string reason;  // one line, for kDisagrees and kUnreadable
};

// Both are safe to call from several threads at once.
struct Prover {
  std::function<RecordIdentity(std::string_view record)> identify;
  std::function<Proof(std::string_view record)> prove;
};

// Reads and re-runs records with the game's own code (the game records
// library).
Prover GameProver();

}  // namespace potamop::ranking
