// What the ranking does with a submission, apart from how it arrived: a
// typed score is checked against its check number, a game record is read,
// looked up and proven; either becomes an entry on the board or one refusal
// from the table in refusals.h (a failure of the board among them). The
// HTTP side only decodes requests into these calls and encodes what they
// return; the page's words for an outcome are OutcomeText (views/texts.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ranking/board/store.h"
#include "ranking/submissions/proof_queue.h"
#include "ranking/submissions/prover.h"
#include "ranking/submissions/refusals.h"

namespace potamop::ranking {

// Largest record, bytes.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
// Submissions one client may make in a minute, counted on the board's
// database so that every server on it shares the count.
inline constexpr std::size_t kSubmissionsPerMinute = 30;

struct Outcome {
  std::optional<Refusal> refusal;  // none: taken
  std::string detail;              // kUnreadable, kDisagrees: why
  std::int64_t frame = 0;          // kDisagrees: where
  // What was entered (when taken).
  std::int64_t id = 0;
  std::int64_t place = 0;
  std::int32_t score = 0;
  bool verified = false;

  static Outcome Refused(Refusal refusal, std::string detail = {}, std::int64_t frame = 0);
  bool taken() const { return !refusal; }
  int Status() const;
  // The API's JSON answer: {"id":…,"place":…} (and "score", "verified" for a
  // proven record), or {"error":"…"}, in English unless `japanese`.
  std::string Json(bool japanese = false) const;
};

// A typed score's fields as sent, each nullptr when missing.
struct TypedFields {
  const std::string* name = nullptr;
  const std::string* score = nullptr;
  const std::string* pass = nullptr;
  bool repeated = false;  // a field came more than once
};

// A new record copies an entry's game when both start from the same
// generator and the new rag stands within kCopyWithinPx pixels of the
// entry's, across and down, on at least kCopyShare of the new game's
// frames. Two players' own games part within seconds, even from one start;
// the honest share is measured by bench/records (the copy check's figures).
inline constexpr int kCopyWithinPx = 4;
inline constexpr double kCopyShare = 0.9;
// The entries of one start looked at, the best first.
inline constexpr std::int64_t kMostSameStart = 8;

class Submissions {
 public:
  using NowMicros = std::function<std::int64_t()>;  // microseconds since 1970 UTC

  Submissions(Store& store, Prover prover, ProofQueue& proofs, NowMicros now);

  // A typed score from `client` (the key its limit is counted by).
  Outcome Typed(const std::string& client, const TypedFields& fields);
  // A game record. `done` is called exactly once: at once for a refusal or a
  // game already on the board, else on a proof worker after its re-run.
  void Record(const std::string& client, const std::string* name, bool name_repeated, std::string record,
              std::function<void(Outcome)> done);

 private:
  bool Admit(const std::string& client);
  // A record's refusal before its re-run, or nothing when it is to be re-run.
  std::optional<Outcome> Check(const std::string& client, const std::string* name, bool name_repeated,
                               const std::string& record);
  Outcome Prove(const std::string& name, const std::string& record);
  // The entry whose game `track` copies, if one does.
  std::optional<std::int64_t> CopiedFrom(const records::Track& track);

  Store& store_;
  Prover prover_;
  ProofQueue& proofs_;
  NowMicros now_;
};

}  // namespace potamop::ranking
