#include "ranking/submissions/submissions.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <new>

#include "base/hex.h"
#include "ranking/submissions/checks.h"
#include "records/sha256.h"

namespace potamop::ranking {

namespace {

// Keys keep the order they are written in, as the answers are documented.
using json = nlohmann::ordered_json;

// A failure of the board is what the submission came to (kStoreDown), so
// that a form shows it with the board as it shows every refusal; so is
// memory that could not be had, or any other fault: it ends this
// submission, never the server.
template <typename Step>
auto Guarded(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    return Outcome::Refused(Refusal::kStoreDown);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "potamop-ranking: out of memory for a submission\n");
    return Outcome::Refused(Refusal::kOutOfMemory);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-ranking: a submission failed: %s\n", e.what());
    return Outcome::Refused(Refusal::kServerFault);
  }
}

std::string SentHash(std::string_view record) {
  const auto hash = records::Sha256(record);
  return base::Hex(hash.data(), hash.size());
}

}  // namespace

Outcome Outcome::Refused(Refusal refusal, std::string detail, std::int64_t frame) {
  Outcome out;
  out.refusal = refusal;
  out.detail = std::move(detail);
  out.frame = frame;
  return out;
}

int Outcome::Status() const { return refusal ? RowOf(*refusal).status : 201; }

std::string Outcome::Json(bool japanese) const {
  json j;
  if (refusal) {
    j = json{
        {"error", japanese ? JapaneseText(*refusal, detail, frame) : EnglishText(*refusal, detail, frame)}};
  } else if (verified) {
    j = json{{"id", id}, {"place", place}, {"score", score}, {"verified", true}};
  } else {
    j = json{{"id", id}, {"place", place}};
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Submissions::Submissions(Store& store, Prover prover, ProofQueue& proofs, NowMicros now)
    : store_(store), prover_(std::move(prover)), proofs_(proofs), now_(std::move(now)) {}

bool Submissions::Admit(const std::string& client) {
  constexpr std::int64_t kMinuteUs = 60'000'000;
  return store_.CountSubmission(client, now_(), kMinuteUs, kSubmissionsPerMinute);
}

Outcome Submissions::Typed(const std::string& client, const TypedFields& f) {
  return Guarded([&] {
    if (!Admit(client)) return Outcome::Refused(Refusal::kTooManySubmissions);
    if (f.repeated) return Outcome::Refused(Refusal::kFieldRepeated);
    if (f.name == nullptr || f.score == nullptr || f.pass == nullptr) {
      return Outcome::Refused(Refusal::kFieldsMissing);
    }
    const base::Result<std::string> name = TakeName(*f.name);
    if (!name) return Outcome::Refused(Refusal::kBadName);
    const auto value = ParseScore(*f.score);
    if (!value) return Outcome::Refused(Refusal::kBadScore);
    if (!IsDecimalInteger(*f.pass)) return Outcome::Refused(Refusal::kBadPass);
    if (!PassMatches(*value, *f.pass)) return Outcome::Refused(Refusal::kPassMismatch);
    const auto placed = store_.Add(Submission{*name, *value, false, now_(), {}, 0, {}, {}, {}, {}});
    Outcome out;
    out.id = placed->id;
    out.place = placed->place;
    out.score = *value;
    return out;
  });
}

std::optional<Outcome> Submissions::Check(const std::string& client, const std::string* name,
                                          bool name_repeated, const std::string& record) {
  if (!Admit(client)) return Outcome::Refused(Refusal::kTooManySubmissions);
  if (name_repeated) return Outcome::Refused(Refusal::kFieldRepeated);
  if (record.size() > kMaxRecordBytes) return Outcome::Refused(Refusal::kRecordTooLarge);
  if (name == nullptr) return Outcome::Refused(Refusal::kNameMissing);
  if (!TakeName(*name)) return Outcome::Refused(Refusal::kBadName);
  // Only the header is read here: the re-run and the game's digest are the
  // proof workers', so that a full queue refuses before any of that work.
  // The same bytes sent again are known by their hash and never take a
  // proof slot.
  if (const base::Status look = prover_.look(record); !look)
    return Outcome::Refused(Refusal::kUnreadable, look.error());
  if (store_.HasSent(SentHash(record))) return Outcome::Refused(Refusal::kSentBefore);
  return std::nullopt;
}

void Submissions::Record(const std::string& client, const std::string* name, bool name_repeated,
                         std::string record, std::function<void(Outcome)> done) {
  if (auto refused = Guarded([&] { return Check(client, name, name_repeated, record); }))
    return done(*refused);
  // The name as the board keeps it (Check took it).
  auto job = std::make_shared<std::pair<std::string, std::string>>(*TakeName(*name), std::move(record));
  auto finish = std::make_shared<std::function<void(Outcome)>>(std::move(done));
  const bool queued = proofs_.TryPush([this, job, finish](bool run) {
    if (!run) return (*finish)(Outcome::Refused(Refusal::kShuttingDown));
    (*finish)(Guarded([&] { return Prove(job->first, job->second); }));
  });
  if (!queued) (*finish)(Outcome::Refused(Refusal::kProofsBusy));
}

std::optional<std::int64_t> Submissions::CopiedFrom(const records::Track& track) {
  for (const SameStart& other : store_.StartedFrom(track.seed, kMostSameStart)) {
    const base::Result<records::Track> theirs = prover_.track(other.record);
    if (theirs && records::SharedShare(track, *theirs, kCopyWithinPx) >= kCopyShare) return other.id;
  }
  return std::nullopt;
}

Outcome Submissions::Prove(const std::string& name, const std::string& record) {
  const records::Verdict proof = prover_.prove(record);
  if (proof.kind == records::Verdict::Kind::kUnreadable)
    return Outcome::Refused(Refusal::kUnreadable, proof.reason);
  if (proof.kind == records::Verdict::Kind::kMismatch)
    return Outcome::Refused(Refusal::kDisagrees, proof.reason, proof.frame);
  if (store_.HasDigest(proof.digest)) return Outcome::Refused(Refusal::kSentBefore);
  // A game of its own, or another's track a few pixels off?
  Submission entry{name,         proof.score, true,   now_(),           proof.digest,
                   proof.frames, proof.rules, record, SentHash(record), {}};
  if (prover_.track) {
    const base::Result<records::Track> track = prover_.track(record);
    if (!track) return Outcome::Refused(Refusal::kUnreadable, track.error());
    entry.start_seed = track->seed;
    if (const auto copied = CopiedFrom(*track))
      return Outcome::Refused(Refusal::kCopiedGame, std::to_string(*copied));
  }
  // The record goes on the board as it was sent, for its page.
  const auto placed = store_.Add(entry);
  if (!placed) return Outcome::Refused(Refusal::kSentBefore);
  Outcome out;
  out.id = placed->id;
  out.place = placed->place;
  out.score = proof.score;
  out.verified = true;
  return out;
}

}  // namespace potamop::ranking
