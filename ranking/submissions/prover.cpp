/*
 * Fills a Prover with three stateless lambdas over the records library, all under the same frame
 * limit, so a record too long for the header look is also over the limit of the re-run and the
 * track.
 */
#include "ranking/submissions/prover.h"

#include <string>

#include "records/format.h"

namespace potamop::ranking {

Prover GameProver() {
  Prover prover;
  prover.look = [](std::string_view record) -> base::Status {
    if (const auto header =
            records::CheckRecordHeader(record, kMaxProofFrames, records::Forms::kPackedOrUnpacked);
        !header)
      return header.failure();
    return {};
  };
  prover.prove = [](std::string_view record) { return records::VerifyRecord(record, kMaxProofFrames); };
  prover.track = [](std::string_view record) -> base::Result<records::Track> {
    const base::Result<records::Record> read =
        records::DecodeRecord(record, kMaxProofFrames, records::Forms::kPackedOrUnpacked);
    // The reader's own failure goes back, for its reason.
    if (!read) return read.failure();
    return records::TrackOf(*read);
  };
  return prover;
}

}  // namespace potamop::ranking
