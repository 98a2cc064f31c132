// ranking_make_record SEED CHASE_FRAMES OUT.pmr: plays one game through the
// game's own frames with the recorder beside it, as the window would, and
// writes its record. The rag chases the lowest drop and wrings out over the
// bucket for CHASE_FRAMES frames, then waits out of reach until the limit
// runs out; each seed is another game. For the ranking's tests and bench.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/format.h"
#include "records/playback.h"
#include "records/recorder.h"
#include "scores/high_scores.h"
#include "tests/records/chaser.h"
#include "tests/support/fakes.h"

namespace potamop::records {
namespace {

using potamop::testing::FakeClock;
using potamop::testing::FakeDisplay;
using potamop::testing::FakeShell;
using potamop::testing::FakeSound;

std::optional<Record> Play(std::uint32_t seed, std::int64_t chase) {
  auto s = std::make_unique<GameState>();
  Random random;
  random.seed = seed;
  FakeDisplay display;
  FakeSound sound;
  FakeClock clock;
  FakeShell shell;
  const ImageList pictures = LoadPictures();
  RememberingClock remembering(clock);
  FrameContext ctx{*s, random, display.surface, display.canvas, pictures, remembering, 0};
  FillDefaultScores(s->HighScores);
  s->ScreenState = kTitleMenu;
  GameRecorder recorder;
  const auto send = [&](const InputEvent& e) {
    recorder.Event(e);
    ApplyEvent(*s, e, shell);
  };
  InputEvent up;
  up.kind = InputEvent::Kind::kKey;
  up.key = VK_UP;
  up.shift = ssAlt;
  send(up);
  for (std::int64_t frame = 1; frame <= chase + 20000; ++frame) {
    if (auto e = ChaseLowestDrop(*s, frame, chase)) send(*e);
    recorder.BeforeFrame(*s, random.seed, sound.ready);
    const std::int32_t lag = 16 + static_cast<std::int32_t>(frame % 2);
    RunFrame(ctx, display, sound, lag);
    clock.now.second = static_cast<int>(frame / 60 % 60);
    if (auto record = recorder.AfterFrame(*s, random.seed, lag, remembering)) return record;
  }
  return std::nullopt;
}

}  // namespace
}  // namespace potamop::records

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ranking_make_record SEED CHASE_FRAMES OUT.pmr\n");
    return 2;
  }
  const auto record = potamop::records::Play(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                                             std::strtoll(argv[2], nullptr, 10));
  std::string error;
  const auto bytes = record ? potamop::records::EncodeRecord(*record, error) : std::nullopt;
  if (!bytes) {
    std::fprintf(stderr, "ranking_make_record: no record: %s\n",
                 record ? error.c_str() : "the game did not end");
    return 1;
  }
  std::ofstream(argv[3], std::ios::binary) << *bytes;
  std::printf("%s: score %d, %lld frames, %zu bytes\n", argv[3], record->result.score,
              static_cast<long long>(record->result.frames), bytes->size());
  return 0;
}
