// Game records: games played through the game's own frames with a recorder
// beside them, written, read back and re-run; tampered and broken records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/playback.h"
#include "records/recorder.h"
#include "records/sha256.h"
#include "records/verify.h"
#include "scores/high_scores.h"
#include "tests/records/padded_record.h"
#include "tests/records/play_game.h"
#include "tests/records/repack.h"
#include "tests/support/fakes.h"

namespace potamop::records {
namespace {

using testing::FakeShell;

// Chases drops for 5000 frames, then waits out of reach: a game that goes on
// for a while and scores.
std::optional<InputEvent> Chaser(const GameState& s, std::int64_t frame) {
  return ChaseLowestDrop(s, frame, 5000);
}

// The rag out of reach of every drop: the limit runs out soon.
std::optional<InputEvent> Idle(const GameState&, std::int64_t frame) {
  if (frame != 1) return std::nullopt;
  InputEvent e;
  e.x = 0;
  e.y = -200;
  return e;
}

std::string Encode(const Record& r) {
  auto bytes = EncodeRecord(r, 3);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes.value_or("");
}

TEST(RecordTest, GamesWrittenReadBackAndReRunToTheirScore) {
  struct Case {
    const char* name;
    std::uint32_t seed;
    Player player;
  } cases[] = {{"idle", 1, Idle}, {"idle, other seed", 77, Idle}, {"chaser", 5, Chaser}};
  std::vector<std::string> digests;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = PlayGame(c.seed, c.player);
    ASSERT_TRUE(p.record);
    const Record& r = *p.record;
    EXPECT_EQ(r.result.score, p.end.Score);
    ASSERT_GE(p.end.NewRank, 0);
    if (p.end.NewRank > 0) {
      EXPECT_EQ(r.result.stamp, p.end.HighScores.Stamps[p.end.NewRank]);
    }
    EXPECT_EQ(r.result.stamp, "26/12/16 09:30");

    const std::string bytes = Encode(r);
    const auto back = DecodeRecord(bytes, kMaxFrames);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->inputs, r.inputs);
    EXPECT_EQ(back->checks, r.checks);
    EXPECT_EQ(StartBytes(back->start), StartBytes(r.start));

    const Verdict v = VerifyRecord(bytes, kMaxFrames);
    EXPECT_EQ(v.kind, Verdict::Kind::kVerified) << v.reason << " at " << v.frame;
    EXPECT_EQ(v.score, p.end.Score);
    EXPECT_EQ(v.frames, r.result.frames);
    EXPECT_EQ(v.stamp, "26/12/16 09:30");
    EXPECT_EQ(v.rules, kRulesId);
    EXPECT_EQ(v.digest.size(), 64u);
    EXPECT_EQ(v.digest, VerifyRecord(Encode(r), kMaxFrames).digest);
    digests.push_back(v.digest);
  }
  EXPECT_NE(digests[0], digests[1]);
  EXPECT_NE(digests[0], digests[2]);
  const Played chaser = PlayGame(5, Chaser);
  EXPECT_GT(chaser.end.Score, 300) << "the chaser should play a real game";
  EXPECT_GT(chaser.record->result.frames, 1000);
}

TEST(RecordTest, KeysAndDisplayResetsBetweenFramesAreRecorded) {
  // A game that starts over a table whose tenth place is 0; F1 twice, then a
  // display initialisation mid-game brings the default table back. Told to
  // the recorder, all of it re-runs; a reset the recorder missed shows at
  // the first check after it.
  const auto play = [](bool tell_reset) {
    return PlayGame(9, Chaser, 20000, [tell_reset](GameState& s, GameRecorder& rec, std::int64_t frame) {
      FakeShell shell;
      InputEvent e;
      if (frame == 1) {
        s.HighScores.Scores.fill(0);
        s.HighScores.Scores[1] = 50000;
        return;
      }
      if (frame == 30 || frame == 95) {
        e.kind = InputEvent::Kind::kKey;
        e.key = VK_F1;
      } else if (frame == 200) {
        e.kind = InputEvent::Kind::kDisplayInit;
      } else {
        return;
      }
      if (e.kind != InputEvent::Kind::kDisplayInit || tell_reset) rec.Event(e);
      ApplyEvent(s, e, shell);
    });
  };
  const Played told = play(true);
  ASSERT_TRUE(told.record);
  EXPECT_EQ(told.end.HighScores.Scores[1], std::max(10000, told.end.Score));
  const Verdict v = VerifyRecord(Encode(*told.record), kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kVerified) << v.reason << " at " << v.frame;

  const Played missed = play(false);
  ASSERT_TRUE(missed.record);
  const Verdict w = VerifyRecord(Encode(*missed.record), kMaxFrames);
  EXPECT_EQ(w.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(w.frame, 240);
}

TEST(RecordTest, AltUpAbandonsTheGameBeingRecorded) {
  int restarts = 0;
  std::int64_t played = 0;
  const Played p = PlayGame(3, Idle, 20000, [&](GameState& s, GameRecorder& rec, std::int64_t frame) {
    played = frame;
    if (frame != 100) return;
    FakeShell shell;
    InputEvent e;
    e.kind = InputEvent::Kind::kKey;
    e.key = VK_UP;
    e.shift = ssAlt;
    rec.Event(e);
    ApplyEvent(s, e, shell);
    ++restarts;
  });
  ASSERT_TRUE(p.record);
  EXPECT_EQ(restarts, 1);
  const Played whole = PlayGame(3, Idle);
  // The record holds only the second game, from its own set-up frame.
  EXPECT_EQ(p.record->result.frames, played - 100 + 1);
  EXPECT_NE(StartBytes(p.record->start), StartBytes(whole.record->start));
  EXPECT_EQ(VerifyRecord(Encode(*p.record), kMaxFrames).kind, Verdict::Kind::kVerified);
}

// A record holds one game, from its own set-up frame to its game over: an
// input before the set-up frame, or a new game set up inside (the Alt+Up a
// game abandoned by it would need), is refused with its reason, whatever
// the check values say (a padded record's are the game's own).
TEST(RecordTest, ARecordHoldsOneGameFromItsSetUpToItsGameOver) {
  const padded::Plan plan{.seed = 3, .restart_every = 200, .restarts = 0, .keys_per_frame = 1};
  const Record one = padded::Make(plan);
  const Verdict proved = VerifyRecord(padded::Encode(one), kMaxFrames);
  ASSERT_EQ(proved.kind, Verdict::Kind::kVerified) << proved.reason << " at " << proved.frame;

  Record two = padded::Make({.seed = 3, .restart_every = 200, .restarts = 1, .keys_per_frame = 1});
  ASSERT_GT(two.result.frames, one.result.frames);
  const std::string bytes = padded::Encode(two);
  const Verdict v = VerifyRecord(bytes, kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(v.frame, 200);
  EXPECT_EQ(v.reason,
            "a new game is set up here; a record holds one game, from its set-up frame to its game over");
  EXPECT_EQ(v.digest, "");
  const Identity id = IdentifyRecord(bytes, kMaxFrames);
  EXPECT_FALSE(id.readable);
  EXPECT_EQ(id.reason, "frame 200: " + v.reason);
  EXPECT_EQ(id.digest, "");

  std::vector<repack::FrameInputs> frames = repack::DecodeInputs(one);
  frames[0].events.push_back(InputEvent{InputEvent::Kind::kMove, 5, 5});
  Record early = one;
  early.inputs = repack::EncodeInputs(frames, early.start.pointer_x, early.start.pointer_y);
  const auto refused = DecodeRecord(padded::Encode(early), kMaxFrames);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "frame 1: inputs before the game's set-up");
}

// Re-encodes the inputs with the pointer held at (x, y) for frames at to
// at + 59 in place of what was played there.
std::string MovedAt(const Record& r, std::int64_t at, int x, int y) {
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  InputWriter out(r.start.pointer_x, r.start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string reason;
  for (std::int64_t f = 1; f <= r.result.frames; ++f) {
    EXPECT_TRUE(in.Next(events, lag, reason)) << reason;
    const bool held = f >= at && f < at + 60;
    for (const InputEvent& e : events) {
      if (!held) out.Event(e);
    }
    if (held) {
      InputEvent e;
      e.x = x;
      e.y = y;
      out.Event(e);
    }
    out.Frame(lag);
  }
  return out.TakeBytes();
}

TEST(RecordTest, TamperedRecordsFailAtTheFrameWhereTheyDiffer) {
  const Played p = PlayGame(5, Chaser);
  ASSERT_TRUE(p.record);
  const Record& r = *p.record;
  const std::int64_t frames = r.result.frames;
  ASSERT_GT(frames, 600);

  // A changed score in the header, where any program reads it.
  std::string bytes = Encode(r);
  const std::size_t score_at = kMagic.size() + 2 + 1 + kRulesId.size() + 4;
  std::int32_t score = 0;
  std::memcpy(&score, bytes.data() + score_at, 4);
  ASSERT_EQ(score, r.result.score);
  score += 100;
  std::memcpy(bytes.data() + score_at, &score, 4);
  Verdict v = VerifyRecord(bytes, kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(v.frame, frames);
  EXPECT_NE(v.reason.find("score"), std::string::npos) << v.reason;

  // A changed check value.
  Record checks = r;
  checks.checks[3] ^= 1;
  v = VerifyRecord(Encode(checks), kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(v.frame, 240);

  // A changed input that changes the outcome: the rag held out of reach from
  // frame 301 on, which first shows at the check of frame 360.
  Record moved = r;
  moved.inputs = MovedAt(r, 301, 0, -200);
  v = VerifyRecord(Encode(moved), kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(v.frame, 360) << v.reason;

  // A record cut short of its game over, with its frames and checks made to
  // agree: the re-run is not over at its end.
  Record cut = r;
  cut.result.frames = 600;
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  InputWriter w(r.start.pointer_x, r.start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string reason;
  for (int f = 1; f <= 600; ++f) {
    ASSERT_TRUE(in.Next(events, lag, reason));
    for (const InputEvent& e : events) w.Event(e);
    w.Frame(lag);
  }
  cut.inputs = w.TakeBytes();
  cut.checks.resize(10);
  v = VerifyRecord(Encode(cut), kMaxFrames);
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch);
  EXPECT_EQ(v.frame, 600);
}

TEST(RecordTest, BrokenFilesAreRefusedWithAReason) {
  const Played p = PlayGame(1, Idle);
  ASSERT_TRUE(p.record);
  const std::string good = Encode(*p.record);
  const std::size_t frames_at = kMagic.size() + 2 + 1 + kRulesId.size();
  const std::size_t body_at = frames_at + 4 + 4 + 7 + 1 + 14;
  const auto with = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  std::string rules = good;
  rules[kMagic.size() + 3] = 'X';
  std::string version = good;
  version[kMagic.size()] = 2;
  std::uint32_t body_len = 0;
  std::memcpy(&body_len, good.data() + body_at, 4);
  // Padded records: 31 bytes a frame, and 15 bytes a frame of one pattern.
  const std::string wide =
      padded::Encode(padded::Make({.restart_every = 400, .restarts = 10, .keys_per_frame = 6}));
  const std::string airy =
      padded::Encode(padded::Make({.restart_every = 400, .restarts = 30, .keys_per_frame = 2}));
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "truncated"},
      {"part of the magic", good.substr(0, 5), "truncated"},
      {"header cut", good.substr(0, 20), "truncated"},
      {"body cut", good.substr(0, good.size() - 10), "truncated"},
      {"one byte short", good.substr(0, good.size() - 1), "truncated"},
      {"bytes after the end", good + "x", "after the end"},
      {"wrong magic", "GIF89a" + good.substr(6), "not a game record"},
      {"text", "hello, world\n", "not a game record"},
      {"unknown version", version, "version 2"},
      {"unknown rules", rules, "unknown rules"},
      {"absurd frames", with(frames_at, 0xffffffffu), "frames"},
      {"no frames", with(frames_at, 0), "frames"},
      {"absurd body", with(body_at, 0xfffffff0u), "body"},
      {"absurd packed size", with(body_at + 4, 0xfffffff0u), "truncated"},
      {"a body other than its zstd frame says", with(body_at, body_len + 1), "damaged body"},
      {"more body than 16 bytes a frame", wide, "bytes for"},
      {"a body packed over 8 times smaller", airy, "bytes packed into"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Verdict v = VerifyRecord(c.bytes, kMaxFrames);
    EXPECT_EQ(v.kind, Verdict::Kind::kUnreadable);
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
    EXPECT_EQ(v.reason.find('\n'), std::string::npos);
    // Each is refused by the look at the header alone, for the same reason.
    const auto looked = CheckRecordHeader(c.bytes, kMaxFrames);
    EXPECT_FALSE(looked);
    EXPECT_EQ(looked.error(), v.reason);
  }
  const base::Result<RecordHeader> header = CheckRecordHeader(good, kMaxFrames);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->rules, kRulesId);
  EXPECT_EQ(header->result.frames, p.record->result.frames);
  EXPECT_EQ(header->result.score, p.record->result.score);
  EXPECT_EQ(header->result.stamp, p.record->result.stamp);
  EXPECT_EQ(header->body_bytes, body_len);
  EXPECT_EQ(header->packed_bytes, good.size() - body_at - 8);
  const Verdict small = VerifyRecord(good, p.record->result.frames - 1);
  EXPECT_EQ(small.kind, Verdict::Kind::kUnreadable);
  EXPECT_NE(small.reason.find("allowed"), std::string::npos) << small.reason;
}

// The unpacked form the ranking server hands the browser: the same record,
// read with the same checks, and never mistaken for the packed file.
TEST(RecordTest, UnpackedFormReadsAsTheSameRecord) {
  const Played p = PlayGame(5, Chaser);
  ASSERT_TRUE(p.record);
  const std::string packed = Encode(*p.record);
  const base::Result<std::string> unpacked = UnpackRecordFile(packed, kMaxFrames);
  ASSERT_TRUE(unpacked) << unpacked.error();
  const base::Result<Record> back = DecodeUnpackedRecord(*unpacked, kMaxFrames);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->inputs, p.record->inputs);
  EXPECT_EQ(back->checks, p.record->checks);
  EXPECT_EQ(back->result.score, p.record->result.score);
  EXPECT_EQ(Digest(*back), Digest(*p.record));

  EXPECT_FALSE(DecodeRecord(*unpacked, kMaxFrames));
  const auto packed_as_unpacked = DecodeUnpackedRecord(packed, kMaxFrames);
  EXPECT_FALSE(packed_as_unpacked);
  EXPECT_NE(packed_as_unpacked.error().find("not unpacked"), std::string::npos) << packed_as_unpacked.error();
  EXPECT_FALSE(DecodeUnpackedRecord(unpacked->substr(0, unpacked->size() - 1), kMaxFrames));
  const auto cut = UnpackRecordFile(packed.substr(0, packed.size() - 1), kMaxFrames);
  EXPECT_FALSE(cut);
  EXPECT_NE(cut.error().find("truncated"), std::string::npos) << cut.error();
}

// The bytes of known games, written before the record code was split into
// its layers: the start state, inputs and check values (the body before it
// is packed, whose packing depends on zstd's version), and the digests of
// their games since the digest takes only what play reads. A field moved,
// dropped or written another way shows here.
TEST(RecordTest, KnownGamesKeepTheirBytesAndDigests) {
  const auto hex = [](std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : Sha256(bytes)) s += {kHex[b >> 4], kHex[b & 15]};
    return s;
  };
  const auto body = [](const Record& r) {
    std::string b = StartBytes(r.start) + r.inputs;
    for (std::uint64_t v : r.checks) {
      for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    }
    return b;
  };
  Record odd = *PlayGame(5, Chaser).record;  // with a start no game leaves
  for (int n = 0; n <= kDropSlots; n += 7) odd.start.state.Drops[n] = Drop{-n, n - 50, -0.0, 1e300 / (n + 1)};
  odd.start.state.HighScores.Stamps[11] = std::string("\x82\xa0\0\xff", 4) + std::string(300, 'z');
  odd.start.state.HighScores.Scores[0] = -1;
  odd.start.state.LogoCounter = -99;
  odd.start.state.JinglePending = odd.start.state.HoverRanking = true;
  odd.start.seed = 0xdeadbeef;
  odd.start.pointer_x = -5;
  const struct {
    const char* name;
    Record record;
    const char* body;
    const char* digest;
  } games[] = {
      {"idle", *PlayGame(1, Idle).record, "ac6e82a2e1f221a648bf80cbc4735d62ff1d15c448463b060834d73431bd3db1",
       "903aa1607dc465531fe6990e19d943662cfb5c1806b303c1abf3cd59cc58ce16"},
      {"chaser", *PlayGame(5, Chaser).record,
       "d14ccc9e2cd22d3abd2d760250d39bc99ee3e0dcc2b95222190eb788cfff2a6b",
       "bf39f8d27efc1fade80bb47479c68a21ca83ce7dde66fd3b70ec6203425a10ca"},
      {"odd start", odd, "cb0fe2b44b8b421d703ae8d38ff617c3c8ef3779c7a2743128fdd1dc78b1093b",
       "6a7b6215688beb94c1f2b6d9a32bb661f7bacda103258ed88b2e2442dae0b657"},
  };
  for (const auto& g : games) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(hex(body(g.record)), g.body);
    EXPECT_EQ(Digest(g.record), g.digest);
  }
}

TEST(RecordTest, VerifiesOnSeveralThreadsAtOnce) {
  const Played a = PlayGame(5, Chaser), b = PlayGame(1, Idle);
  const std::string ra = Encode(*a.record), rb = Encode(*b.record);
  std::vector<Verdict> verdicts(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < verdicts.size(); ++i)
    threads.emplace_back([&, i] { verdicts[i] = VerifyRecord(i % 2 ? rb : ra, kMaxFrames); });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    EXPECT_EQ(verdicts[i].kind, Verdict::Kind::kVerified);
    EXPECT_EQ(verdicts[i].score, (i % 2 ? b : a).end.Score);
  }
}

}  // namespace
}  // namespace potamop::records
