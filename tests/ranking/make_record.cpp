// ranking_make_record SEED CHASE_FRAMES OUT.pmr: plays one game through the
// game's own frames with the recorder beside it, as the window would, and
// writes its record. The rag chases the lowest drop and wrings out over the
// bucket for CHASE_FRAMES frames, then waits out of reach until the limit
// runs out; each seed is another game. For the ranking's tests and bench.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "records/format.h"
#include "tests/records/play_game.h"

namespace potamop::records {
namespace {

std::optional<Record> Play(std::uint32_t seed, std::int64_t chase) {
  const auto chaser = [chase](const GameState& s, std::int64_t frame) {
    return ChaseLowestDrop(s, frame, chase);
  };
  return PlayGame(seed, chaser, chase + 20000).record;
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
