/*
 * Fills a Prover with two functions over the records library: identify only decodes a record to
 * get its digest, while prove has the whole record verified and carries the verdict over into a
 * Proof. Both pass the same kMaxProofFrames.
 */
#include "ranking/prover.h"

#include "records/format.h"
#include "records/verify.h"

namespace potamop::ranking {

Prover GameProver() {
  Prover prover;
  prover.identify = [](std::string_view record) {
    RecordIdentity id;
    std::string reason;
    const auto decoded = records::DecodeRecord(record, kMaxProofFrames, reason);
    id.readable = decoded.has_value();
    if (decoded) {
      id.digest = records::Digest(*decoded);
    } else {
      id.reason = reason;
    }
    return id;
  };
  prover.prove = [](std::string_view record) {
    const records::Verdict v = records::VerifyRecord(record, kMaxProofFrames);
    Proof proof;
    switch (v.kind) {
      case records::Verdict::Kind::kVerified:
        proof.kind = Proof::Kind::kProven;
        break;
      case records::Verdict::Kind::kMismatch:
        proof.kind = Proof::Kind::kDisagrees;
        break;
      case records::Verdict::Kind::kUnreadable:
        proof.kind = Proof::Kind::kUnreadable;
        break;
    }
    // Copied whatever the verdict was, so kind has to be read first to know what the other fields
    // are worth.
    proof.score = v.score;
    proof.frames = v.frames;
    proof.rules = v.rules;
    proof.digest = v.digest;
    proof.frame = v.frame;
    proof.reason = v.reason;
    return proof;
  };
  return prover;
}

}  // namespace potamop::ranking
