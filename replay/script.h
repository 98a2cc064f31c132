// Replay scripts: a header (seed, clock, lag, sound) and timed input events,
// each applied between two frames as the window would deliver it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "game/game.h"
#include "platform/services.h"

namespace potamop::replay {

inline constexpr std::int64_t kMaxFrame = 2147483647;
inline constexpr std::int32_t kMaxLag = 3600000;  // milliseconds, one hour
// A script's bounds, so that no input can take all the bench's memory: its
// whole size, one line's bytes (the line end not counted), one line's fields.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxFields = 16;

enum class EventKind { Move, Down, Key, Lag, NoDraw, End };

struct Event {
  std::int64_t frame = 1;  // applied after frame-1 has run, before frame runs
  EventKind kind = EventKind::End;
  std::int64_t line = 0;                   // script line, for messages
  int x = 0, y = 0;                        // Move: pointer position
  MouseButton button = MouseButton::Left;  // Down
  std::uint16_t key = 0;                   // Key: virtual-key code
  unsigned shift = 0;                      // Key: ssAlt | ssShift | ssCtrl
  std::int32_t lag = 0;                    // Lag: milliseconds
};

struct Script {
  std::uint32_t seed = 0;                // replaces the milliseconds since midnight
  DateTime clock{2000, 1, 1, 12, 0, 0};  // local time when frame 1 runs
  std::int32_t lag = 16;                 // LagCount until a timed lag
  bool sound = true;                     // sound device ready
  std::vector<Event> events;             // in file order, frames non-decreasing
  // The last frame that runs when nothing stops the run earlier.
  std::int64_t LastFrame() const { return events.empty() ? 0 : events.back().frame; }
};

// Parses a whole script. A failure's reason is one line such as
// `script line 7: unknown event "jump"`.
base::Result<Script> ParseScript(std::string_view text);

// A token for a message: in double quotes, bytes outside printable ASCII as
// \xNN, cut short when long, so a message always stays one line.
std::string Quote(std::string_view token);

}  // namespace potamop::replay
