// Game records (.pmr files): one finished game, from its set-up frame to the
// frame of game over, with everything needed to play it again. The layout is
// described in docs/record-format.md. This is the file: its header, limits
// and packed body. Its pieces have files of their own: the bytes
// (records/bytes.h), the input stream (records/input_stream.h) and the
// state with the start state (records/state_fields.h); the check values and
// the digest are in records/digest.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/services.h"
#include "records/input_stream.h"
#include "records/state_fields.h"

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
// anything is allocated for it or run. (The state's and the input stream's
// own: kMaxTableStampBytes and kMaxEventsPerFrame.)
inline constexpr std::int64_t kMaxFrames = std::int64_t{1} << 22;    // about 19 hours at 60 fps
inline constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;  // the whole file
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;  // unpacked
inline constexpr std::size_t kMaxStateBytes = 64 * 1024;             // the start state
inline constexpr std::size_t kMaxRulesBytes = 32;
inline constexpr std::size_t kMaxStampBytes = 255;  // the result's stamp

// The body's bytes a frame may take on average, its inputs and its share of
// the check values: more than a real player's input can fill. A frame holds
// what the window's handlers received since the frame before, and a player
// has one pointer and one hand on the keys. Moves that follow one another
// are kept as one, so a frame holds one move, of 7 bytes at most even for a
// pointer that jumps across a whole desktop every frame (a move on the field
// takes 2 to 5); its LagCount takes at most 2 more when the frame came more
// than a millisecond early or late; presses of keys and buttons come at 20
// a second at most from a hand (a key held down repeats no faster than the
// desktop's repeat rate), so one frame in three, at 4 to 6 bytes each with
// the list around them; and a check value is 8 bytes every 60 frames. That
// is 12 bytes a frame at the very most, kept up over a whole game; a burst
// of input in one late frame fits in the kMaxStateBytes every body may add.
inline constexpr std::size_t kMaxBodyBytesPerFrame = 16;
// And the body unpacked may be at most kMaxUnpackRatio times its packed
// bytes, plus kMaxStateBytes: what a small file may make a reader allocate
// and walk. A played game's body packs 1.3 to 2.3 times smaller
// (bench/records/records_bench: a hand's moves are noisy, and the check
// values, 8 bytes every 60 frames, do not pack at all). A game left
// untouched packs 10 times (it runs out within 4,000 frames), and the
// tests' bot, which puts the pointer on the very pixel it wants, 8 times
// over its 21,000 frames: both well inside the kMaxStateBytes allowed on
// top.
inline constexpr std::size_t kMaxUnpackRatio = 8;

// The outcome: the final score, frames played (the set-up frame is frame 1,
// game over the last), the clock's local time at game over and the stamp it
// gives in the table ("yy/mm/dd hh:mm").
struct Result {
  std::int32_t score = 0;
  std::int64_t frames = 0;
  DateTime game_over{};
  std::string stamp;
};

// Number of check values a record of `frames` frames holds.
constexpr std::int64_t CheckCount(std::int64_t frames) {
  return frames / kCheckEvery + (frames % kCheckEvery != 0 ? 1 : 0);
}
// Whether frame `frame` of a record of `frames` frames has a check value.
constexpr bool IsCheckFrame(std::int64_t frame, std::int64_t frames) {
  return frame % kCheckEvery == 0 || frame == frames;
}

// A whole record.
struct Record {
  std::string rules{kRulesId};
  StartState start;
  std::string inputs;  // the input stream of InputWriter
  std::vector<std::uint64_t> checks;
  Result result;
};

// Which forms of the file a reader takes: the packed one (the body one zstd
// frame, as the game writes it), or that and the unpacked one (the body as
// it is, as the browser's game writes it: it has no zstd). A body is
// unpacked when its packed length is its length and it does not begin as a
// zstd frame does, which a start state's length never does. The same game
// has the same digest in either form.
enum class Forms { kPacked, kPackedOrUnpacked };

// The file's bytes (compressed with zstd at `level`), or the reason there
// are none.
base::Result<std::string> EncodeRecord(const Record& record, int level = 19);

// What a record's header says, checked against every limit it can be held
// to without unpacking anything: the magic, the version, the rules, the
// frames (at most `max_frames`), the time of game over, the body's sizes
// (unpacked within kMaxBodyBytes, kMaxBodyBytesPerFrame a frame and
// kMaxUnpackRatio times its packed bytes) and the zstd frame's own header
// (one frame, the file's end, declaring the body's size). It reads nothing
// of the body but the zstd frame's block headers (microseconds for a file of
// a megabyte), allocates only the rules and the stamp, and refuses (with a
// one-line reason) what DecodeRecord would refuse for any of these,
// for the same reason; DecodeRecord does the rest.
struct RecordHeader {
  std::string rules;
  Result result;
  std::size_t body_bytes = 0;    // the body unpacked
  std::size_t packed_bytes = 0;  // and as the file holds it
};
base::Result<RecordHeader> CheckRecordHeader(std::string_view bytes, std::int64_t max_frames,
                                             Forms forms = Forms::kPacked);

// Reads a whole file: refuses (with a one-line reason) what
// CheckRecordHeader refuses, and a file whose body is damaged, whose start
// state is not a game's set-up, or whose input stream does not hold exactly
// its frames in the form InputWriter gives them, with no input before the
// set-up frame (frame 1 holds none: they are part of the start state). One
// pass: the body is unpacked once, into the memory the record keeps.
base::Result<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames,
                                  Forms forms = Forms::kPacked);

// The unpacked form of a record: the same header, with the packed length
// equal to the body's and the body itself in place of its zstd frame. The
// score-ranking server hands it to the browser's viewer, which has no zstd.
// UnpackRecordFile reads a file as DecodeRecord does (the reason for one
// it refuses) and gives its unpacked form, unpacked once
// into the string it gives (a file of that form, with kPackedOrUnpacked,
// as it is); DecodeUnpackedRecord reads that form with every check of
// DecodeRecord.
base::Result<std::string> UnpackRecordFile(std::string_view bytes, std::int64_t max_frames,
                                           Forms forms = Forms::kPacked);
base::Result<Record> DecodeUnpackedRecord(std::string_view bytes, std::int64_t max_frames);

}  // namespace potamop::records
