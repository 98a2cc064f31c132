/*
 * Decides whether a game record is genuine by decoding its bytes, re-running the game and
 * comparing the outcome with what the record claims. Proving steps frame by frame and stops at the
 * first disagreement, so the frame it reports is the earliest one. Identifying decodes under the
 * same limits but takes only the digest, comparing no check value, score or stamp.
 */
#include "records/verify.h"

#include "game/game.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/rerun.h"
#include "scores/high_scores.h"

namespace potamop::records {

namespace {

bool GameOver(const GameState& s) { return s.ScreenState == kPlay && s.PlayPhase == kGameOver; }

}  // namespace

Identity IdentifyRecord(std::string_view bytes, std::int64_t max_frames) {
  Identity id;
  const base::Result<Record> record = DecodeRecord(bytes, max_frames, Forms::kPackedOrUnpacked);
  if (!record) {
    id.reason = record.error();
    return id;
  }
  // An empty digest means failure, with the reason left in id.reason; readable is set only past
  // this point.
  id.digest = Digest(*record, &id.reason);
  if (id.digest.empty()) return id;
  id.readable = true;
  id.rules = record->rules;
  id.frames = record->result.frames;
  return id;
}

Verdict VerifyRecord(std::string_view bytes, std::int64_t max_frames, Drawing drawing) {
  Verdict v;
  const base::Result<Record> record = DecodeRecord(bytes, max_frames, Forms::kPackedOrUnpacked);
  if (!record) {
    v.kind = Verdict::Kind::kUnreadable;
    v.reason = record.error();
    return v;
  }
  const Record& r = *record;
  const std::int64_t frames = r.result.frames;
  v.frames = frames;
  v.stamp = r.result.stamp;
  v.rules = r.rules;
  // Frames, stamp and rules are already filled in from the record, while score and digest keep
  // their defaults, so a mismatch carries no proven result.
  const auto mismatch = [&](std::int64_t frame, std::string why) {
    v.kind = Verdict::Kind::kMismatch;
    v.frame = frame;
    v.reason = std::move(why);
    return v;
  };

  Rerun rerun(r, drawing);
  const GameState& s = rerun.State();
  std::size_t next_check = 0;
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    if (!rerun.Step()) {
      if (!rerun.Refusal().empty()) return mismatch(frame, rerun.Refusal());
      return mismatch(frame, "the inputs end early");  // DecodeRecord read them all once
    }
    // The index moves on only at check frames, as && skips the rest otherwise: a 130-frame record
    // compares checks 0, 1 and 2 at frames 60, 120 and 130.
    if (IsCheckFrame(frame, frames) && StateCheck(s, rerun.Seed()) != r.checks[next_check++])
      return mismatch(frame, "the state differs from the record's check value");
    if (GameOver(s) && frame < frames)
      return mismatch(frame,
                      "the game is over at frame " + std::to_string(frame) + ", before the record's end");
  }
  if (!GameOver(s)) return mismatch(frames, "the game is not over at the record's last frame");
  if (s.Score != r.result.score)
    return mismatch(frames, "the score is " + std::to_string(s.Score) + ", the record says " +
                                std::to_string(r.result.score));
  if (FormatStamp(r.result.game_over) != r.result.stamp)
    return mismatch(frames, "the stamp does not match the time of game over");
  v.kind = Verdict::Kind::kVerified;
  v.score = s.Score;
  v.digest = rerun.Digest();
  return v;
}

}  // namespace potamop::records
