// ranking_make_record SEED CHASE_FRAMES OUT.pmr [--debug-line | --jitter=N]:
// plays one game through the game's own frames with the recorder beside it,
// as the window would, and writes its record. The rag chases the lowest drop
// and wrings out over the bucket for CHASE_FRAMES frames, then waits out of
// reach until the limit runs out; each seed is another game. --debug-line
// presses F1 at frame 10, so the game ends with the frame rate shown.
// --jitter=N plays that game's pointer path again, each move up to N pixels
// off: a copy of the game as a cheat would make it, a game of its own to the
// re-run. For the ranking's tests and bench.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "records/format.h"
#include "tests/records/play_game.h"

namespace potamop::records {
namespace {

std::optional<Record> Play(std::uint32_t seed, std::int64_t chase, bool debug_line) {
  const auto chaser = [chase](const GameState& s, std::int64_t frame) {
    return ChaseLowestDrop(s, frame, chase);
  };
  const std::function<void(GameState&, GameRecorder&, std::int64_t)> f1 =
      [](GameState& s, GameRecorder& recorder, std::int64_t frame) {
        if (frame != 10) return;
        InputEvent e;
        e.kind = InputEvent::Kind::kKey;
        e.key = VK_F1;
        testing::FakeShell shell;
        recorder.Event(e);
        ApplyEvent(s, e, shell);
      };
  return PlayGame(seed, chaser, chase + 20000, debug_line ? f1 : nullptr).record;
}

std::optional<Record> Copy(std::uint32_t seed, std::int64_t chase, int jitter) {
  return PlayCopy(seed, chase, jitter).record;
}

}  // namespace
}  // namespace potamop::records

int main(int argc, char** argv) {
  const std::string option = argc == 5 ? argv[4] : "";
  const bool debug_line = option == "--debug-line";
  const int jitter = option.starts_with("--jitter=") ? std::atoi(option.c_str() + 9) : 0;
  if ((argc != 4 && !debug_line && jitter <= 0) || argc > 5) {
    std::fprintf(stderr,
                 "usage: ranking_make_record SEED CHASE_FRAMES OUT.pmr [--debug-line | --jitter=N]\n");
    return 2;
  }
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const std::int64_t chase = std::strtoll(argv[2], nullptr, 10);
  const auto record = jitter > 0 ? potamop::records::Copy(seed, chase, jitter)
                                 : potamop::records::Play(seed, chase, debug_line);
  const auto bytes =
      record ? potamop::records::EncodeRecord(*record) : potamop::base::Fail("the game did not end");
  if (!bytes) {
    std::fprintf(stderr, "ranking_make_record: no record: %s\n", bytes.error().c_str());
    return 1;
  }
  std::ofstream(argv[3], std::ios::binary) << *bytes;
  std::printf("%s: score %d, %lld frames, %zu bytes\n", argv[3], record->result.score,
              static_cast<long long>(record->result.frames), bytes->size());
  return 0;
}
