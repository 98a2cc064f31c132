// Blind frames, the ones nobody sees: the same steps as drawn frames with
// nothing put on the surface. Run side by side from the same start, a drawn
// and a blind game must agree after every frame (state, generator, cue,
// clock reads, canvas settings, errors), from the game's odd corners to
// whole recorded games and their verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/format.h"
#include "records/rerun.h"
#include "records/verify.h"
#include "scores/high_scores.h"
#include "tests/records/play_game.h"
#include "tests/support/fakes.h"

namespace potamop::records {
namespace {

using testing::FakeClock;
using testing::FakeDisplay;
using testing::FakeShell;
using testing::FakeSound;

std::string StateBytes(const GameState& s) {
  std::string out;
  AppendState(out, s);
  return out;
}

bool AllPixels(const Surface& surface, std::uint32_t pixel) {
  return std::all_of(surface.Pixels(), surface.Pixels() + Surface::kWidth * Surface::kHeight,
                     [pixel](std::uint32_t p) { return p == pixel; });
}

// A clock that fails once the board reads today's date: an error in the
// middle of the board's drawing, between two of its random draws.
class FailingClock : public FakeClock {
 public:
  DateTime LocalNow() override {
    if (fail) throw std::runtime_error("clock failed");
    return FakeClock::LocalNow();
  }
  bool fail = false;
};

// One game on stand-ins, drawn or blind; the surface starts filled with a
// pattern that a blind frame must leave as it is.
struct Side {
  static constexpr std::uint32_t kPattern = 0x123456;

  explicit Side(bool blind) : ctx{*s, random, display.surface, display.canvas, Pictures(), clock, 60, blind} {
    display.surface.FillRect(0, 0, Surface::kWidth, Surface::kHeight, kPattern);
  }
  static const ImageList& Pictures() {
    static const ImageList pictures = LoadPictures();
    return pictures;
  }
  // Runs one frame; the error it ended with, empty if none.
  std::string Frame(std::int32_t lag, std::int32_t& played) {
    played = -1;
    try {
      played = RunFrame(ctx, display, sound, lag);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  std::unique_ptr<GameState> s = std::make_unique<GameState>();
  Random random;
  FakeDisplay display;
  FakeSound sound;
  FailingClock clock;
  FrameContext ctx;
};

// What the player does before a frame: moves, clicks and keys on the state.
using Hands = std::function<void(GameState&, int frame)>;

struct Corner {
  const char* name;
  std::function<void(GameState&, Random&)> start;
  Hands hands;
  int frames;
  std::function<bool(const GameState&)> reached;  // where the game must end up
  bool errors = false;                            // some frames end with an error
  std::function<void(Side&, int frame)> before_frame = {};
};

bool Over(const GameState& s) { return s.ScreenState == kPlay && s.PlayPhase == kGameOver; }

void Move(GameState& s, int x, int y) { HandleMouseMove(s, x, y); }

// Under the lowest drop in play, over the bucket when the rag is heavy.
void Chase(GameState& s, int /*frame*/) {
  if (s.RagLoad >= 200) return Move(s, 300, 230);
  int lowest = 1;
  for (int n = 1; n <= std::min(s.ActiveDrops, kDropSlots); ++n)
    if (s.Drops[n].y > s.Drops[lowest].y) lowest = n;
  Move(s, s.Drops[lowest].x + 8, 150);
}

TEST(BlindFrames, AgreeWithDrawnFramesAfterEveryFrame) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Corner corners[] = {
      {"intro, title menu, board and back, with clicks",
       [](GameState& s, Random& r) {
         s.ScreenState = kIntroSetUp;
         FillDefaultScores(s.HighScores);
         s.HighScores.Stamps[3] = "26/12/16 08:00";  // today's, in red
         s.NewRank = 5;
         r.seed = 99;
       },
       [](GameState& s, int f) {
         if (f == 30) HandleMouseDown(s);  // cuts the logo short
         if (f == 60) Move(s, 200, 160);   // over RANKING
         if (f == 70) HandleMouseDown(s);
         if (f == 90) Move(s, 170, 220);  // over RETURN
         if (f == 120) HandleMouseDown(s);
         if (f == 130) Move(s, 60, 160);  // over START
       },
       200, [](const GameState& s) { return s.ScreenState == kTitleMenu && s.HoverPrimary; }},
      {"a whole game with the debug line, to its overlay and a new place",
       [](GameState& s, Random& r) {
         s.ScreenState = kGameSetUp;
         s.DebugOverlay = true;
         r.seed = 4321;
       },
       [](GameState& s, int f) {
         if (f == 2) s.Limit = 15;  // a short game
         if (s.ScreenState == kPlay && s.PlayPhase == kGameOver) return Move(s, 170, 220);
         if (f < 600) return Chase(s, f);
         Move(s, 0, -200);
       },
       2000, [](const GameState& s) { return Over(s) && s.NewRank > 0 && s.Score > 0; }},
      {"the board when the clock fails between its random draws",
       [](GameState& s, Random& r) {
         s.ScreenState = kRankingBoard;
         r.seed = 7;
       },
       {},
       40,
       [](const GameState& s) { return s.ScreenState == kRankingBoard; },
       true,
       [](Side& side, int f) { side.clock.fail = f >= 10 && f % 3 == 0; }},
      {"play whose rules fail mid-frame: a drop slot out of the table",
       [](GameState& s, Random&) {
         s.ScreenState = kPlay;
         s.ActiveDrops = -3;
         s.AbsorbedSinceAdd = 600;
         s.Limit = 50;
       },
       Chase, 300, [](const GameState& s) { return s.ActiveDrops == 5; }, true},
      {"play over drops no game leaves: NaN, endless, far away, negative",
       [](GameState& s, Random&) {
         s.ScreenState = kPlay;
         s.ActiveDrops = kDropSlots;
         s.Limit = 1000;
         for (int n = 1; n <= kDropSlots; ++n) {
           const double odd[] = {kNaN, kInf, -kInf, 1e300, -1e300, 239.5};
           s.Drops[n] = Drop{n % 2 ? -100000 : 100000, n % 7 - 3, odd[n % 6], odd[(n + 1) % 6]};
         }
         s.NewRank = -4;
       },
       Chase, 200, [](const GameState& s) { return s.ScreenState == kPlay; }},
      {"a display that cannot draw every third frame",
       [](GameState& s, Random&) { s.ScreenState = kGameSetUp; }, Chase, 900,
       [](const GameState& s) { return s.ScreenState == kPlay && s.Score > 0; }, false,
       [](Side& side, int f) { side.display.can_draw = f % 3 != 0; }},
      {"a screen the game has no steps for", [](GameState& s, Random&) { s.ScreenState = 7; },
       [](GameState& s, int f) {
         if (f == 5) {
           std::uint16_t up = VK_UP;
           FakeShell shell;
           HandleKeyDown(s, up, ssAlt, shell);  // off to a game
         }
       },
       100, [](const GameState& s) { return s.ScreenState == kPlay; }},
  };
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.name);
    Side drawn(false), blind(true);
    for (Side* side : {&drawn, &blind}) c.start(*side->s, side->random);
    int errors = 0;
    for (int f = 1; f <= c.frames; ++f) {
      std::int32_t drawn_cue = 0, blind_cue = 0;
      for (Side* side : {&drawn, &blind}) {
        if (c.hands) c.hands(*side->s, f);
        if (c.before_frame) c.before_frame(*side, f);
      }
      const std::int32_t lag = 16 + f % 3 * 7;
      const std::string drawn_error = drawn.Frame(lag, drawn_cue);
      const std::string blind_error = blind.Frame(lag, blind_cue);
      errors += !drawn_error.empty();
      ASSERT_EQ(blind_error, drawn_error) << "frame " << f;
      ASSERT_EQ(blind_cue, drawn_cue) << "frame " << f;
      ASSERT_EQ(StateBytes(*blind.s), StateBytes(*drawn.s)) << "frame " << f;
      ASSERT_EQ(blind.random.seed, drawn.random.seed) << "frame " << f;
      ASSERT_EQ(blind.clock.reads, drawn.clock.reads) << "frame " << f;
      ASSERT_EQ(blind.display.flips, drawn.display.flips) << "frame " << f;
      const TextCanvas& a = blind.display.canvas;
      const TextCanvas& b = drawn.display.canvas;
      ASSERT_EQ(std::tuple(a.FontSize(), a.FontColor(), a.Brush(), a.BrushColor()),
                std::tuple(b.FontSize(), b.FontColor(), b.Brush(), b.BrushColor()))
          << "frame " << f;
    }
    EXPECT_EQ(blind.sound.played, drawn.sound.played);
    EXPECT_TRUE(c.reached(*drawn.s)) << "the corner's game went elsewhere";
    EXPECT_EQ(errors > 0, c.errors) << errors << " frames ended with an error";
    // Nothing reached the blind surface or canvas; the drawn one shows the game.
    EXPECT_TRUE(AllPixels(blind.display.surface, Side::kPattern));
    EXPECT_TRUE(blind.display.canvas.calls.empty());
    EXPECT_FALSE(AllPixels(drawn.display.surface, Side::kPattern));
  }
}

// Recorded games re-run drawn and blind, frame by frame, then proved and
// identified both ways.
TEST(BlindRerun, AgreesWithADrawnReRunOverRecordedGames) {
  const auto idle = [](const GameState&, std::int64_t frame) -> std::optional<InputEvent> {
    if (frame != 1) return std::nullopt;
    InputEvent e;
    e.y = -200;
    return e;
  };
  const auto chaser = [](const GameState& s, std::int64_t frame) { return ChaseLowestDrop(s, frame, 3000); };
  // F1 twice and a display initialisation mid-game.
  const auto keys = [](GameState& s, GameRecorder& rec, std::int64_t frame) {
    if (frame != 30 && frame != 95 && frame != 200) return;
    InputEvent e;
    e.kind = frame == 200 ? InputEvent::Kind::kDisplayInit : InputEvent::Kind::kKey;
    e.key = VK_F1;
    FakeShell shell;
    rec.Event(e);
    ApplyEvent(s, e, shell);
  };
  std::vector<std::pair<std::string, Record>> games;
  games.emplace_back("idle", *PlayGame(1, idle).record);
  games.emplace_back("chaser", *PlayGame(5, chaser).record);
  games.emplace_back("keys and a display reset", *PlayGame(9, chaser, 20000, keys).record);
  // A start no game leaves: odd drops beyond those set up, an odd table,
  // the debug line on and a device that is not ready. Its checks no longer
  // hold; both re-runs must say so at the same frame.
  Record odd = games[1].second;
  for (int n = 6; n <= kDropSlots; ++n)
    odd.start.state.Drops[n] = Drop{-1000 * n, n % 13 - 6, std::nan(""), -1e300};
  odd.start.state.DebugOverlay = true;
  odd.start.state.NewRank = 11;
  odd.start.state.HighScores.Scores[4] = -7;
  odd.start.state.HighScores.Stamps[2] = std::string(4000, '\x82');
  odd.start.sound_ready = false;
  games.emplace_back("odd start", odd);

  for (const auto& [name, record] : games) {
    SCOPED_TRACE(name);
    Rerun drawn(record, Drawing::kDrawn), blind(record, Drawing::kBlind);
    std::int64_t frames = 0;
    while (drawn.Step()) {
      ++frames;
      ASSERT_TRUE(blind.Step()) << "frame " << frames;
      ASSERT_EQ(StateBytes(blind.State()), StateBytes(drawn.State())) << "frame " << frames;
      ASSERT_EQ(blind.Seed(), drawn.Seed()) << "frame " << frames;
    }
    EXPECT_FALSE(blind.Step());
    EXPECT_EQ(frames, record.result.frames);
    EXPECT_TRUE(AllPixels(blind.Picture(), 0));
    EXPECT_FALSE(AllPixels(drawn.Picture(), 0));

    const auto bytes = EncodeRecord(record, 3);
    ASSERT_TRUE(bytes) << bytes.error();
    const Verdict a = VerifyRecord(*bytes, kMaxFrames, Drawing::kDrawn);
    const Verdict b = VerifyRecord(*bytes, kMaxFrames);
    EXPECT_EQ(std::tuple(b.kind, b.score, b.frames, b.frame, b.reason, b.digest, b.stamp),
              std::tuple(a.kind, a.score, a.frames, a.frame, a.reason, a.digest, a.stamp));
    EXPECT_EQ(a.kind, name == "odd start" ? Verdict::Kind::kMismatch : Verdict::Kind::kVerified) << a.reason;
    // A record proved names its game as one only identified does.
    if (a.kind == Verdict::Kind::kVerified) {
      EXPECT_EQ(IdentifyRecord(*bytes, kMaxFrames).digest, a.digest);
    }
  }
}

}  // namespace
}  // namespace potamop::records
