// The state dump: one JSON object per frame, every field of the game state
// by name, written so that reals read back to the same 64-bit value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace potamop::replay {

// Appends a real in the shortest form that reads back to the same double.
void AppendReal(std::string& out, double v);
// Appends a JSON string: `"` and `\` escaped, every byte below 32 or above
// 126 as \u00XX, so any stamp's bytes survive unchanged.
void AppendString(std::string& out, std::string_view bytes);

// Appends one frame's line, newline included.
void AppendFrameLine(std::string& out, std::int64_t frame, std::int32_t played, const GameState& s,
                     std::uint32_t seed, std::int32_t measured_fps);

}  // namespace potamop::replay
