// One game, one digest: the same game written in other ways proves under the
// digest of its first record, the same inputs in a form the game never writes
// are refused, and a changed game gets another digest.
#include <gtest/gtest.h>

#include <algorithm>

#include "records/format.h"
#include "records/verify.h"
#include "tests/records/play_game.h"
#include "tests/records/repack.h"

namespace potamop::records {
namespace {

// A short real game: the rag chases drops for 400 frames, then waits out of
// reach until the limit runs out.
const Record& Game() {
  static const Record record = *PlayGame(5, [](const GameState& s, std::int64_t frame) {
                                  return ChaseLowestDrop(s, frame, 400);
                                }).record;
  return record;
}

std::string Encode(const Record& r, int level = 19) {
  std::string error;
  auto bytes = EncodeRecord(r, error, level);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

TEST(RepackTest, OneGameHasOneDigestWhateverItsRecord) {
  const std::string original = Encode(Game());
  const Verdict first = VerifyRecord(original, kMaxFrames);
  ASSERT_EQ(first.kind, Verdict::Kind::kVerified) << first.reason;
  ASSERT_GT(first.score, 10);
  const Identity id = IdentifyRecord(original, kMaxFrames);
  ASSERT_TRUE(id.readable) << id.reason;
  EXPECT_EQ(id.digest, first.digest);
  EXPECT_EQ(id.rules, kRulesId);
  EXPECT_EQ(id.frames, first.frames);

  const std::vector<Variant> variants = RepackVariants(Game());
  for (const char* name : {"same-score", "same-drops-1-5", "same-rag", "same-pointer", "same-lag",
                           "same-idle-events", "same-level-3", "overlong-lag", "overlong-lag-given",
                           "overlong-move", "overlong-count", "overlong-two-moves", "overlong-short-move"}) {
    EXPECT_TRUE(std::any_of(variants.begin(), variants.end(), [&](const Variant& v) {
      return v.name == name;
    })) << name;
  }
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name + ": " + v.what);
    const std::string bytes = Encode(v.record, v.level);
    EXPECT_NE(bytes, original);
    const Verdict verdict = VerifyRecord(bytes, kMaxFrames);
    const Identity identity = IdentifyRecord(bytes, kMaxFrames);
    if (v.name.starts_with("same-")) {
      EXPECT_EQ(verdict.kind, Verdict::Kind::kVerified) << verdict.reason << " at " << verdict.frame;
      EXPECT_EQ(verdict.score, first.score);
      EXPECT_EQ(verdict.digest, first.digest);
      EXPECT_EQ(identity.digest, first.digest);
    } else {
      EXPECT_EQ(verdict.kind, Verdict::Kind::kUnreadable);
      EXPECT_NE(verdict.reason.find("not in its canonical form"), std::string::npos) << verdict.reason;
      EXPECT_FALSE(identity.readable);
      EXPECT_EQ(identity.reason, verdict.reason);
      EXPECT_TRUE(identity.digest.empty());
    }
  }
}

TEST(RepackTest, AnotherGameHasAnotherDigest) {
  // Each change can change the outcome; none is a start field the set-up
  // frame sets anew.
  const std::string digest = IdentifyRecord(Encode(Game()), kMaxFrames).digest;
  const std::vector<repack::FrameInputs> frames = repack::DecodeInputs(Game());
  const auto with_inputs = [&](const auto& change) {
    return [&frames, change](Record& r) {
      std::vector<repack::FrameInputs> f = frames;
      change(f);
      r.inputs = repack::EncodeInputs(f, r.start.pointer_x, r.start.pointer_y);
    };
  };
  InputEvent f1;
  f1.kind = InputEvent::Kind::kKey;
  f1.key = VK_F1;
  const struct {
    const char* name;
    std::function<void(Record&)> change;
  } cases[] = {
      {"seed", [](Record& r) { r.start.seed += 1; }},
      {"sound device not ready", [](Record& r) { r.start.sound_ready = !r.start.sound_ready; }},
      {"drop 6", [](Record& r) { r.start.state.Drops[6].x += 1; }},
      {"table", [](Record& r) { r.start.state.HighScores.Scores[3] += 1; }},
      {"a move one pixel off", with_inputs([](auto& f) { f[200].events.back().x += 1; })},
      {"F1 once", with_inputs([&](auto& f) { f[200].events.push_back(f1); })},
      {"F1 on, and off 100 frames later", with_inputs([&](auto& f) {
         f[200].events.push_back(f1);
         f[300].events.push_back(f1);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record r = Game();
    c.change(r);
    const Identity id = IdentifyRecord(Encode(r), kMaxFrames);
    ASSERT_TRUE(id.readable) << id.reason;
    EXPECT_NE(id.digest, digest);
  }
}

}  // namespace
}  // namespace potamop::records
