// Game records (.pmr files): one finished game, from its set-up frame to the
// frame of game over, with everything needed to play it again. The layout is
// described in docs/record-format.md; this file holds its pieces: the start
// state, the per-frame input stream, the state check values, and the whole
// file with its limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "platform/services.h"
#include "scores/high_scores.h"

namespace potamop::records {

// The file's first eight bytes: a high byte, "PMR", CR LF, Ctrl-Z, LF, so a
// file mangled by a text-mode copy or cut short is caught at once.
inline constexpr std::string_view kMagic{"\x89PMR\r\n\x1a\n", 8};
inline constexpr std::uint16_t kFormatVersion = 1;
// Changes whenever a change of the rules, the generator or the frame steps
// could change the outcome of the same input. Records of other rules are
// refused: they would not re-run the same way.
inline constexpr std::string_view kRulesId = "potamop-rules-1";

// A check value of the state after every kCheckEvery-th frame and after the
// last frame.
inline constexpr std::int64_t kCheckEvery = 60;

// Limits on every length. A record beyond any of them is refused before
// anything is allocated for it or run.
inline constexpr std::int64_t kMaxFrames = std::int64_t{1} << 22;    // about 19 hours at 60 fps
inline constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;  // the whole file
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;  // unpacked
inline constexpr std::size_t kMaxBodyBytesPerFrame = 32;             // on average, inputs and checks
inline constexpr std::size_t kMaxStateBytes = 64 * 1024;             // the start state
inline constexpr std::size_t kMaxRulesBytes = 32;
inline constexpr std::size_t kMaxStampBytes = 255;        // the result's stamp
inline constexpr std::size_t kMaxTableStampBytes = 4096;  // a stamp of the table held in the state
inline constexpr int kMaxEventsPerFrame = 255;

// One handler call between two frames, as the main window received it.
struct InputEvent {
  enum class Kind : std::uint8_t { kMove = 1, kDown = 2, kKey = 3, kDisplayInit = 4 };
  Kind kind = Kind::kMove;
  std::int32_t x = 0, y = 0;  // kMove: the pointer, surface pixels
  std::uint8_t button = 0;    // kDown: 0 left, 1 right, 2 middle
  std::uint16_t key = 0;      // kKey: the virtual-key code
  std::uint8_t shift = 0;     // kKey: ssShift | ssAlt | ssCtrl
  bool operator==(const InputEvent&) const = default;
};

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

// The outcome: the final score, frames played (the set-up frame is frame 1,
// game over the last), the clock's local time at game over and the stamp it
// gives in the table ("yy/mm/dd hh:mm").
struct Result {
  std::int32_t score = 0;
  std::int64_t frames = 0;
  DateTime game_over{};
  std::string stamp;
};

// The state record's bytes in a fixed order (see docs/record-format.md).
void AppendState(std::string& out, const GameState& s);
// The check value of a state and the generator: the first 8 bytes of the
// SHA-256 of the state's bytes and the seed.
std::uint64_t StateCheck(const GameState& s, std::uint32_t seed);
// Number of check values a record of `frames` frames holds.
constexpr std::int64_t CheckCount(std::int64_t frames) {
  return frames / kCheckEvery + (frames % kCheckEvery != 0 ? 1 : 0);
}
// Whether frame `frame` of a record of `frames` frames has a check value.
constexpr bool IsCheckFrame(std::int64_t frame, std::int64_t frames) {
  return frame % kCheckEvery == 0 || frame == frames;
}

// Encodes the input stream as the game runs: events between frames (pointer
// moves that follow one another keep only the last one: each sets the same
// fields afresh), then the frame with its LagCount.
class InputWriter {
 public:
  InputWriter(std::int32_t pointer_x, std::int32_t pointer_y) : px_(pointer_x), py_(pointer_y) {}
  void Event(const InputEvent& e);
  // Closes one frame; false when its events pass the format's limits (the
  // record cannot be kept).
  bool Frame(std::int32_t lag);
  const std::string& Bytes() const { return out_; }
  std::string TakeBytes() { return std::move(out_); }
  std::int64_t Frames() const { return frames_; }

 private:
  std::string out_;
  std::vector<InputEvent> pending_;
  std::int32_t px_, py_;
  std::int32_t lag_ = 0;
  std::int64_t frames_ = 0;
};

// Reads the input stream back frame by frame.
class InputReader {
 public:
  InputReader(std::string_view bytes, std::int32_t pointer_x, std::int32_t pointer_y)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), px_(pointer_x), py_(pointer_y) {}
  // The next frame's events and LagCount; false with a reason when the
  // stream is malformed or ends.
  bool Next(std::vector<InputEvent>& events, std::int32_t& lag, std::string& reason);
  bool AtEnd() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }

 private:
  const char* p_;
  const char* end_;
  std::int32_t px_, py_;
  std::int32_t lag_ = 0;
};

// A whole record.
struct Record {
  std::string rules{kRulesId};
  StartState start;
  std::string inputs;  // the input stream of InputWriter
  std::vector<std::uint64_t> checks;
  Result result;
};

// The file's bytes (compressed with zstd at `level`); nothing on failure,
// with the reason.
std::optional<std::string> EncodeRecord(const Record& record, std::string& error, int level = 19);
// Reads a whole file: refuses (nothing, with a one-line reason) a file that
// is truncated, not a record, of another version or rules, of more than
// `max_frames` frames or beyond any limit, or whose input stream does not
// hold exactly its frames in the form InputWriter gives them.
std::optional<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames, std::string& reason);

// The record's digest, hex SHA-256 of the game itself: one game, one digest,
// whatever the file. It covers the rules, the state and generator after the
// set-up frame, the sound device's readiness, the frames and what each
// frame's inputs change; not the start fields the set-up frame sets anew,
// not the encoding of the file, not the clock. Runs the set-up frame (see
// records/verify.h); a record read by DecodeRecord.
std::string Digest(const Record& record);
// The same from the state and seed after the set-up frame.
std::string GameDigest(const Record& record, const GameState& set_up, std::uint32_t seed);

// The start state's bytes and back (for the digest and the tests).
std::string StartBytes(const StartState& start);

}  // namespace potamop::records
