// The hashes of a game: the check value of a state, which a record holds
// every 60th frame and at its end, and a record's digest, which names the
// game whatever its file.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "records/format.h"

namespace potamop::records {

// The check value of a state and the generator: the first 8 bytes of the
// SHA-256 of the state's bytes and the seed.
std::uint64_t StateCheck(const GameState& s, std::uint32_t seed);

// The record's digest, hex SHA-256 of the game itself: one game, one digest,
// whatever the file. It covers the rules, the state and generator after the
// set-up frame, the sound device's readiness, the frames and what each
// frame's inputs change; not the start fields the set-up frame sets anew,
// not the encoding of the file, not the clock. Runs the set-up frame (see
// records/rerun.h); a record read by DecodeRecord.
std::string Digest(const Record& record);
// The same from the state and seed after the set-up frame.
std::string GameDigest(const Record& record, const GameState& set_up, std::uint32_t seed);

}  // namespace potamop::records
