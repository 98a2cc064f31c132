// One game, one digest: the same game written in other ways, or with what no
// frame of play reads changed, proves under the digest of its first record;
// the same inputs in a form the game never writes are refused; a changed
// game gets another digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "records/digest.h"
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
  auto bytes = EncodeRecord(r, level);
  EXPECT_TRUE(bytes) << bytes.error();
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
  for (const char* name :
       {"same-score",         "same-drops-1-5",   "same-rag",           "same-pointer",
        "same-lag",           "same-idle-events", "same-level-3",       "same-logo-counter",
        "same-stamp",         "same-table-score", "same-drop-100",      "same-sound-device",
        "same-f1-twice",      "same-debug-line",  "same-display-reset", "overlong-lag",
        "overlong-lag-given", "overlong-move",    "overlong-count",     "overlong-two-moves",
        "overlong-short-move"}) {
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
  // Each change changes the drops, the rag's path or what it soaks up.
  const Verdict first = VerifyRecord(Encode(Game()), kMaxFrames);
  const std::vector<repack::FrameInputs> frames = repack::DecodeInputs(Game());
  const auto with_inputs = [&](const auto& change) {
    return [&frames, change](Record& r) {
      std::vector<repack::FrameInputs> f = frames;
      change(f);
      r.inputs = repack::EncodeInputs(f, r.start.pointer_x, r.start.pointer_y);
    };
  };
  const struct {
    const char* name;
    std::function<void(Record&)> change;
  } cases[] = {
      {"seed", [](Record& r) { r.start.seed += 1; }},
      {"a move one pixel off", with_inputs([](auto& f) { f[200].events.back().x += 1; })},
      {"the rag out of reach for a second", with_inputs([](auto& f) {
         for (std::size_t i = 100; i < 160; ++i)
           f[i].events.assign(1, InputEvent{InputEvent::Kind::kMove, 0, -200});
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record r = Game();
    c.change(r);
    const Identity id = IdentifyRecord(Encode(r), kMaxFrames);
    ASSERT_TRUE(id.readable) << id.reason;
    EXPECT_NE(id.digest, first.digest);
  }
  // The same player on the drops of another seed, proved.
  const Record other = *PlayGame(6, [](const GameState& s, std::int64_t frame) {
                          return ChaseLowestDrop(s, frame, 400);
                        }).record;
  const Verdict v = VerifyRecord(Encode(other), kMaxFrames);
  ASSERT_EQ(v.kind, Verdict::Kind::kVerified) << v.reason;
  EXPECT_NE(v.digest, first.digest);
}

// What the digest takes of each frame, from states made to differ in one
// thing: a drop slot counts the first time play reads it, whatever it held
// before; reals count as play tells them apart.
TEST(RepackTest, TheDigestTakesWhatPlayReads) {
  GameState set_up{};
  set_up.ScreenState = kPlay;
  set_up.ActiveDrops = 5;
  set_up.Limit = 100;
  set_up.WringBonus = 0.0;
  for (int n = 1; n <= kDropSlots; ++n) set_up.Drops[static_cast<std::size_t>(n)] = Drop{n, 10, -60.0, 0.5};
  // Frame 2 with five drops in play, frame 3 with six (the score window).
  const auto digest = [&](const std::function<void(GameState&, std::int64_t frame)>& change) {
    GameDigester d(kRulesId);
    GameState s = set_up;
    d.BeforeFrame(1, s);
    d.AfterFrame(1, s, 99);
    for (std::int64_t frame = 2; frame <= 4; ++frame) {
      s.ActiveDrops = frame == 2 ? 5 : 6;
      change(s, frame);
      d.BeforeFrame(frame, s);
      d.AfterFrame(frame, s, 99);
    }
    return d.Hex();
  };
  using Change = std::function<void(GameState&, std::int64_t frame)>;
  const Change none = [](GameState&, std::int64_t) {};
  const auto slot6_at_3 = [](double Drop::*field, double v) -> Change {
    return [field, v](GameState& s, std::int64_t f) {
      if (f == 3) s.Drops[6].*field = v;
    };
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    Change one, other;
    bool same;
  } cases[] = {
      {"slot 6 as it comes into play", none,
       [](GameState& s, std::int64_t f) {
         if (f == 3) s.Drops[6].x = 1;
       },
       false},
      {"slot 6 after play first read it (the game's own doing then)", none,
       [](GameState& s, std::int64_t f) {
         if (f == 4) s.Drops[6].x = 1;
       },
       true},
      {"slot 7, never in play", none, [](GameState& s, std::int64_t) { s.Drops[7].y = 3.0; }, true},
      {"slot 0, never read", none, [](GameState& s, std::int64_t) { s.Drops[0].size = 5; }, true},
      {"-0.0 for 0.0", slot6_at_3(&Drop::speed, 0.0), slot6_at_3(&Drop::speed, -0.0), true},
      {"one NaN for another", slot6_at_3(&Drop::y, nan), slot6_at_3(&Drop::y, -nan), true},
      {"a NaN for a number", none, slot6_at_3(&Drop::y, nan), false},
      {"the rag", none,
       [](GameState& s, std::int64_t f) {
         if (f == 4) s.RagY += 1;
       },
       false},
      {"the score", none,
       [](GameState& s, std::int64_t f) {
         if (f == 4) s.Score += 1;
       },
       false},
      {"the rag's load", none,
       [](GameState& s, std::int64_t f) {
         if (f == 4) s.RagLoad += 1;
       },
       false},
      {"the logo counter, the table, the flags, the cue, the last place", none,
       [](GameState& s, std::int64_t) {
         s.LogoCounter = 7;
         s.HighScores.Scores[2] = 1;
         s.HighScores.Stamps[2].assign(1, 'x');
         s.DebugOverlay = s.HoverPrimary = s.HoverRanking = s.JinglePending = true;
         s.SoundCue = kCueWring;
         s.NewRank = 4;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(digest(c.one) == digest(c.other), c.same);
  }
}

}  // namespace
}  // namespace potamop::records
