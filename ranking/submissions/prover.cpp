#include "ranking/submissions/prover.h"

namespace potamop::ranking {

Prover GameProver() {
  Prover prover;
  prover.identify = [](std::string_view record) { return records::IdentifyRecord(record, kMaxProofFrames); };
  prover.prove = [](std::string_view record) { return records::VerifyRecord(record, kMaxProofFrames); };
  return prover;
}

}  // namespace potamop::ranking
