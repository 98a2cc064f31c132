// The game state's bytes in a record: the one list of the state's fields in
// the order they are written, which writing, reading, the check values and
// the digest all walk; and a record's start state built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace potamop::records {

class Cursor;  // records/bytes.h

// The longest stamp of the table a state may hold.
inline constexpr std::size_t kMaxTableStampBytes = 4096;

// Which fields a walk takes: all, or all but the drop slots (the fields the
// handlers between frames may change).
enum class StateFields { kAll, kAllButDrops };

// Calls `field` on each field of `s` in the order of its bytes (see
// docs/record-format.md): the screen, the 101 drop slots (slot 0 too), the
// 32-bit counters, the wring bonus, the table's scores and stamps, the four
// flags. Each field is an std::uint8_t, std::int32_t, double, bool or a
// table stamp (std::string), const when `s` is.
template <typename State, typename Field>
void ForEachStateField(State& s, Field&& field, StateFields which = StateFields::kAll) {
  field(s.ScreenState);
  if (which == StateFields::kAll) {
    for (auto& d : s.Drops) {
      field(d.x);
      field(d.size);
      field(d.y);
      field(d.speed);
    }
  }
  field(s.ActiveDrops);
  field(s.RagX);
  field(s.RagY);
  field(s.RagLoad);
  field(s.Limit);
  field(s.Score);
  field(s.AbsorbedSinceAdd);
  field(s.PlayPhase);
  field(s.SoundCue);
  field(s.NewRank);
  field(s.LogoCounter);
  field(s.WringBonus);
  for (auto& v : s.HighScores.Scores) field(v);
  for (auto& t : s.HighScores.Stamps) field(t);
  field(s.JinglePending);
  field(s.HoverPrimary);
  field(s.HoverRanking);
  field(s.DebugOverlay);
}

// The state's bytes: u8, i32, f64 (its bits), u8 0 or 1, u16 length + bytes.
void AppendState(std::string& out, const GameState& s, StateFields which = StateFields::kAll);
// Reads what AppendState wrote; a bool other than 0 or 1 or a stamp longer
// than kMaxTableStampBytes fails the cursor.
void ReadState(Cursor& in, GameState& s);

// Everything the game's frames read that was set before the game began: the
// whole state record as it stood before the set-up frame, the generator, the
// sound device's readiness (a device that is not ready keeps cues pending)
// and where the pointer was (the origin of the first move's offset).
struct StartState {
  GameState state{};
  std::uint32_t seed = 0;
  bool sound_ready = false;
  std::int32_t pointer_x = 0, pointer_y = 0;
};

// The start state's bytes and back: u32 seed, u8 sound ready, i32 pointer x
// and y, the state. Reading fails unless the bytes hold exactly one.
std::string StartBytes(const StartState& start);
bool ReadStart(std::string_view bytes, StartState& start);

}  // namespace potamop::records
