#include "records/digest.h"

#include <algorithm>

#include "game/game.h"
#include "records/bytes.h"
#include "records/input_stream.h"
#include "records/playback.h"
#include "records/rerun.h"
#include "records/sha256.h"
#include "records/state_fields.h"

namespace potamop::records {

std::uint64_t StateCheck(const GameState& s, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(3072);
  AppendState(bytes, s);
  PutU32(bytes, seed);
  const auto md = Sha256(bytes);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(md[static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

std::string Digest(const Record& record) {
  Rerun rerun(record);
  rerun.Step();  // the set-up frame
  return GameDigest(record, rerun.State(), rerun.Seed());
}

std::string GameDigest(const Record& r, const GameState& set_up, std::uint32_t seed) {
  QuietShell shell;
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string why;
  in.Next(events, lag, why);  // frame 1's, if any, are in the set-up state

  // The state frame 2 runs from: nothing reads the set-up frame's state
  // before frame 2's events (a move there sets the rag the set-up frame
  // left alone).
  GameState first = set_up;
  if (r.result.frames >= 2 && in.Next(events, lag, why)) {
    for (const InputEvent& e : events) ApplyEvent(first, e, shell);
  }
  std::string bytes;
  PutU8(bytes, static_cast<std::uint8_t>(r.rules.size()));
  bytes += r.rules;
  AppendState(bytes, first);
  PutU32(bytes, seed);
  PutU8(bytes, r.start.sound_ready ? 1 : 0);
  PutU32(bytes, static_cast<std::uint32_t>(r.result.frames));

  // The inputs of frames 3 on, by what they do. Between two frames of a game
  // that is not over the state is in play, and the handlers read only what
  // they set themselves or what no frame of play changes (the screen, the
  // play phase, the hover flags, DebugOverlay, the table). So they are
  // played on a probe that keeps only their own doings, and a frame counts
  // by the fields its events left changed: a click, a key that does
  // nothing, F1 twice or a move to where the rag already is leave none.
  // The LagCount is not hashed: only the logo animation reads it, a screen
  // no frame of a record reaches before game over. Moves are positions, so
  // where the pointer started does not count either.
  GameState& probe = first;
  for (std::string& t : probe.HighScores.Stamps) t.clear();  // no handler reads a stamp
  // Each frame leaves the state in play (the set-up frame an Alt+Up asked
  // for has run); the play phase stays as the set-up frame left it.
  probe.ScreenState = kPlay;
  std::string before, after;
  AppendState(before, probe, StateFields::kAllButDrops);
  for (std::int64_t f = 3; f <= r.result.frames && in.Next(events, lag, why); ++f) {
    if (events.empty()) continue;
    for (const InputEvent& e : events) ApplyEvent(probe, e, shell);
    after.clear();
    AppendState(after, probe, StateFields::kAllButDrops);
    probe.ScreenState = kPlay;
    if (after != before) {
      // What changed: the bytes between the longest run kept at the start
      // and the longest run kept at the end after it.
      const std::size_t head = static_cast<std::size_t>(
          std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first - before.begin());
      const std::size_t tail = static_cast<std::size_t>(
          std::mismatch(before.rbegin(), before.rend() - static_cast<std::ptrdiff_t>(head), after.rbegin(),
                        after.rend() - static_cast<std::ptrdiff_t>(head))
              .first -
          before.rbegin());
      PutU32(bytes, static_cast<std::uint32_t>(f));
      PutU32(bytes, static_cast<std::uint32_t>(head));
      PutU32(bytes, static_cast<std::uint32_t>(tail));
      PutU32(bytes, static_cast<std::uint32_t>(after.size() - head - tail));
      bytes.append(after, head, after.size() - head - tail);
    }
    before.swap(after);
    before[0] = static_cast<char>(kPlay);
  }

  const auto md = Sha256(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : md) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace potamop::records
