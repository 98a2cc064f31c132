#include "ranking/submissions/prover.h"

#include <string>

#include "records/format.h"

namespace potamop::ranking {

Prover GameProver() {
  Prover prover;
  prover.look = [](std::string_view record) -> base::Status {
    std::string reason;
    if (!records::CheckRecordHeader(record, kMaxProofFrames, reason)) return base::Fail(reason);
    return {};
  };
  prover.prove = [](std::string_view record) { return records::VerifyRecord(record, kMaxProofFrames); };
  prover.track = [](std::string_view record) -> base::Result<records::Track> {
    std::string reason;
    const std::optional<records::Record> read = records::DecodeRecord(record, kMaxProofFrames, reason);
    if (!read) return base::Fail(reason);
    return records::TrackOf(*read);
  };
  return prover;
}

}  // namespace potamop::ranking
