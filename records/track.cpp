/*
 * Follows the pointer through a record's inputs to get one position per frame, then compares two
 * such tracks index by index, with no shift in time.
 */
#include "records/track.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "records/input_stream.h"

namespace potamop::records {

namespace {

// Limits a position to 16 bits instead of letting it wrap: 40000 becomes 32767.
std::int16_t Clamped(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

}  // namespace

base::Result<Track> TrackOf(const Record& record) {
  Track track;
  track.seed = record.start.seed;
  track.at.reserve(static_cast<std::size_t>(record.result.frames));
  std::int32_t x = record.start.pointer_x, y = record.start.pointer_y;
  InputReader reader(record.inputs, x, y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string reason;
  for (std::int64_t frame = 1; frame <= record.result.frames; ++frame) {
    if (!reader.Next(events, lag, reason))
      return base::Fail("frame " + std::to_string(frame) + ": " + reason);
    for (const InputEvent& e : events) {
      // The frame's last move wins; a frame without one repeats the position before it.
      if (e.kind == InputEvent::Kind::kMove) x = e.x, y = e.y;
    }
    track.at.emplace_back(Clamped(x), Clamped(y));
  }
  return track;
}

double SharedShare(const Track& mine, const Track& theirs, int within) {
  if (mine.at.empty()) return 0.0;
  const std::size_t both = std::min(mine.at.size(), theirs.at.size());
  std::size_t near = 0;
  for (std::size_t i = 0; i < both; ++i) {
    near += std::abs(mine.at[i].first - theirs.at[i].first) <= within &&
            std::abs(mine.at[i].second - theirs.at[i].second) <= within;
  }
  // Divides by all of mine's frames, so the order of arguments matters: 90 near frames out of 200
  // give 0.45, even if theirs has only 100.
  return static_cast<double>(near) / static_cast<double>(mine.at.size());
}

}  // namespace potamop::records
