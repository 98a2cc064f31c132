#include "ranking/submissions/prover.h"

#include "records/verify.h"

namespace potamop::ranking {

Prover GameProver() {
  Prover prover;
  prover.identify = [](std::string_view record) {
    const records::Identity found = records::IdentifyRecord(record, kMaxProofFrames);
    RecordIdentity id;
    id.readable = found.readable;
    id.digest = found.digest;
    id.reason = found.reason;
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
