// The rag's track through a game, for telling a copy of a game from a game
// of its own: where the pointer (and so the rag) stood after each frame's
// events, from the set-up frame to the last, and the generator the game
// started from. Two players whose games start from the same generator
// share their drops; only one who copies another's game also shares its
// track, frame for frame, within a few pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/result.h"
#include "records/format.h"

namespace potamop::records {

struct Track {
  std::uint32_t seed = 0;                                 // the generator at the set-up frame
  std::vector<std::pair<std::int16_t, std::int16_t>> at;  // the pointer after each frame's events
};

// The track of a record read by DecodeRecord (or DecodeUnpackedRecord);
// the reason when its input stream cannot be read.
base::Result<Track> TrackOf(const Record& record);

// The share of `mine`'s frames on which it stands within `within` pixels
// of `theirs`, across and down (0 to 1; frames past the end of `theirs`
// count as apart): how much of a new game follows a game on the board.
double SharedShare(const Track& mine, const Track& theirs, int within);

}  // namespace potamop::records
