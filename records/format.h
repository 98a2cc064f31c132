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
inline constexpr std::size_t kMaxBodyBytesPerFrame = 32;             // on average, inputs and checks
inline constexpr std::size_t kMaxStateBytes = 64 * 1024;             // the start state
inline constexpr std::size_t kMaxRulesBytes = 32;
inline constexpr std::size_t kMaxStampBytes = 255;  // the result's stamp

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

// The file's bytes (compressed with zstd at `level`); nothing on failure,
// with the reason.
std::optional<std::string> EncodeRecord(const Record& record, std::string& error, int level = 19);
// Reads a whole file: refuses (nothing, with a one-line reason) a file that
// is truncated, not a record, of another version or rules, of more than
// `max_frames` frames or beyond any limit, or whose input stream does not
// hold exactly its frames in the form InputWriter gives them.
std::optional<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames, std::string& reason);

// The unpacked form of a record: the same header, with the packed length
// equal to the body's and the body itself in place of its zstd frame. The
// score-ranking server hands it to the browser's viewer, which has no zstd.
// UnpackRecordFile reads a file of either form as DecodeRecord does
// (nothing, with the reason, for one it refuses) and gives its unpacked form;
// DecodeUnpackedRecord reads that form with every check of DecodeRecord.
std::optional<std::string> UnpackRecordFile(std::string_view bytes, std::int64_t max_frames,
                                            std::string& reason);
std::optional<Record> DecodeUnpackedRecord(std::string_view bytes, std::int64_t max_frames,
                                           std::string& reason);
// Either form, as the file is (the browser's game writes the unpacked one):
// the body is unpacked when its packed length is its length and it does not
// begin as a zstd frame does, which a start state's length never does.
std::optional<Record> DecodeRecordOfEitherForm(std::string_view bytes, std::int64_t max_frames,
                                               std::string& reason);

}  // namespace potamop::records
