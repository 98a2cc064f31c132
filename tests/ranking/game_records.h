// Records of real games for the ranking's unit tests, played through the
// game's own frames as ranking_make_record plays them.
#pragma once

#include <cstdint>
#include <string>

#include "records/format.h"
#include "tests/records/play_game.h"

namespace potamop::ranking::testing {

// The record's bytes: game `seed`, the rag chasing drops for `chase` frames.
inline std::string GameRecord(std::uint32_t seed, std::int64_t chase) {
  const auto chaser = [chase](const GameState& s, std::int64_t frame) {
    return records::ChaseLowestDrop(s, frame, chase);
  };
  const auto played = records::PlayGame(seed, chaser, chase + 20000);
  return played.record ? records::EncodeRecord(*played.record).value_or(std::string()) : std::string();
}

}  // namespace potamop::ranking::testing
