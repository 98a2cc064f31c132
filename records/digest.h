// The hashes of a game: the check value of a state, which a record holds
// every 60th frame and at its end, and a game's digest, which names the game
// whatever its record.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "records/format.h"
#include "records/sha256.h"

namespace potamop::records {

// The check value of a state and the generator: the first 8 bytes of the
// SHA-256 of the state's bytes and the seed.
std::uint64_t StateCheck(const GameState& s, std::uint32_t seed);

// The digest of a game, worked out frame by frame as its frames run: the hex
// SHA-256 of what makes the game this game, and of nothing else, so that one
// game has one digest whatever its record (see docs/record-format.md). It
// covers the rules, what the set-up frame leaves for play (the generator, the
// drops' count, the score, the limit, the rag's load, the wring bonus), then
// frame by frame the rag's path, each drop slot the first time play reads it
// (slots 6 to 100 carry over from before the game and come into play as the
// score goes up) and what the rag soaks up and wrings (the score and the
// rag's load after the frame), and the number of frames. Nothing that no
// frame of play reads: not the state before the set-up frame but the rag, not
// the logo counter, the table and its stamps, the last game's place, the
// hover and debug line flags, the pending sound, the sound device, the
// LagCount or the clock; so neither a click, a key, F1 nor a display reset,
// which change only those.
class GameDigester {
 public:
  explicit GameDigester(std::string_view rules);
  // Before frame `frame` (1 the set-up frame) runs, its events applied.
  void BeforeFrame(std::int64_t frame, const GameState& s);
  // After frame `frame` ran, or ended in an error.
  void AfterFrame(std::int64_t frame, const GameState& s, std::uint32_t seed);
  // The digest of the frames so far, 64 hex digits; the game's once its last
  // frame has run.
  std::string Hex() const;

 private:
  Sha256Stream hash_;
  std::bitset<kDropSlots + 1> read_;  // slots whose first reading is hashed
  std::int64_t frames_ = 0;
};

// The digest of a record read by DecodeRecord: a whole blind re-run of it
// (records/rerun.h), about as long as proving it. Empty, with the reason in
// `reason`, for a record that does not hold one game (a new game set up
// after its set-up frame). The same as VerifyRecord gives for a record it
// proves, whatever the check values say.
std::string Digest(const Record& record, std::string* reason = nullptr);

}  // namespace potamop::records
