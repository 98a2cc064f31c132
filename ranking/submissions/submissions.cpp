#include "ranking/submissions/submissions.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

#include "ranking/submissions/checks.h"

namespace potamop::ranking {

namespace {

// Keys keep the order they are written in, as the answers are documented.
using json = nlohmann::ordered_json;

Outcome StoreDown(const StoreError& e) {
  std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
  return Outcome::Refused(Refusal::kStoreDown);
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

std::string Outcome::Message() const {
  if (refusal) return JapaneseText(*refusal, detail, frame);
  if (verified) {
    return "スコア " + std::to_string(score) + " を証明しました。いま " + std::to_string(place) + " 位です。";
  }
  return "登録しました。いま " + std::to_string(place) + " 位です。";
}

Submissions::Submissions(Store& store, Prover prover, ProofQueue& proofs, NowMicros now)
    : store_(store), prover_(std::move(prover)), proofs_(proofs), now_(std::move(now)) {}

bool Submissions::Admit(const std::string& client) {
  constexpr std::int64_t kMinuteUs = 60'000'000;
  return store_.CountSubmission(client, now_(), kMinuteUs, kSubmissionsPerMinute);
}

Outcome Submissions::Typed(const std::string& client, const TypedFields& f) {
  try {
    if (!Admit(client)) return Outcome::Refused(Refusal::kTooManySubmissions);
  } catch (const StoreError& e) {
    return StoreDown(e);
  }
  if (f.repeated) return Outcome::Refused(Refusal::kFieldRepeated);
  if (f.name == nullptr || f.score == nullptr || f.pass == nullptr) {
    return Outcome::Refused(Refusal::kFieldsMissing);
  }
  if (!IsValidName(*f.name)) return Outcome::Refused(Refusal::kBadName);
  const auto value = ParseScore(*f.score);
  if (!value) return Outcome::Refused(Refusal::kBadScore);
  if (!IsDecimalInteger(*f.pass)) return Outcome::Refused(Refusal::kBadPass);
  if (!PassMatches(*value, *f.pass)) return Outcome::Refused(Refusal::kPassMismatch);
  try {
    const auto placed = store_.Add(Submission{*f.name, *value, false, now_(), {}, 0, {}, {}});
    Outcome out;
    out.id = placed->id;
    out.place = placed->place;
    out.score = *value;
    return out;
  } catch (const StoreError& e) {
    return StoreDown(e);
  }
}

void Submissions::Record(const std::string& client, const std::string* name, bool name_repeated,
                         std::string record, std::function<void(Outcome)> done) {
  try {
    if (!Admit(client)) return done(Outcome::Refused(Refusal::kTooManySubmissions));
  } catch (const StoreError& e) {
    return done(StoreDown(e));
  }
  if (name_repeated) return done(Outcome::Refused(Refusal::kFieldRepeated));
  if (record.size() > kMaxRecordBytes) return done(Outcome::Refused(Refusal::kRecordTooLarge));
  if (name == nullptr) return done(Outcome::Refused(Refusal::kNameMissing));
  if (!IsValidName(*name)) return done(Outcome::Refused(Refusal::kBadName));
  // Which game it is, without re-running it: a game on the board already is
  // answered now, and never takes a proof slot.
  const RecordIdentity identity = prover_.identify(record);
  if (!identity.readable) return done(Outcome::Refused(Refusal::kUnreadable, identity.reason));
  try {
    if (store_.HasDigest(identity.digest)) return done(Outcome::Refused(Refusal::kSentBefore));
  } catch (const StoreError& e) {
    return done(StoreDown(e));
  }
  auto job = std::make_shared<std::pair<std::string, std::string>>(*name, std::move(record));
  auto finish = std::make_shared<std::function<void(Outcome)>>(std::move(done));
  const bool queued = proofs_.TryPush([this, job, finish](bool run) {
    if (!run) return (*finish)(Outcome::Refused(Refusal::kShuttingDown));
    Prove(job->first, job->second, *finish);
  });
  if (!queued) (*finish)(Outcome::Refused(Refusal::kProofsBusy));
}

void Submissions::Prove(const std::string& name, const std::string& record,
                        const std::function<void(Outcome)>& done) {
  const Proof proof = prover_.prove(record);
  if (proof.kind == Proof::Kind::kUnreadable)
    return done(Outcome::Refused(Refusal::kUnreadable, proof.reason));
  if (proof.kind == Proof::Kind::kDisagrees) {
    return done(Outcome::Refused(Refusal::kDisagrees, proof.reason, proof.frame));
  }
  try {
    // The record goes on the board as it was sent, for its page.
    const auto placed = store_.Add(
        Submission{name, proof.score, true, now_(), proof.digest, proof.frames, proof.rules, record});
    if (!placed) return done(Outcome::Refused(Refusal::kSentBefore));
    Outcome out;
    out.id = placed->id;
    out.place = placed->place;
    out.score = proof.score;
    out.verified = true;
    done(out);
  } catch (const StoreError& e) {
    done(StoreDown(e));
  }
}

}  // namespace potamop::ranking
