// Proving a game record: read it and re-run it headless with the game's own
// code, then compare the re-run with the record's check values and result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/rerun.h"

namespace potamop::records {

struct Verdict {
  enum class Kind { kVerified, kMismatch, kUnreadable };
  Kind kind = Kind::kUnreadable;
  std::int32_t score = 0;   // the re-run's final score (kVerified)
  std::int64_t frames = 0;  // frames played
  std::string stamp;        // the stamp written to the table, "yy/mm/dd hh:mm"
  std::string rules;        // the record's rules identifier
  std::string digest;       // hex digest of the game itself (kVerified; see
                            // records/digest.h): same game -> same digest
  std::int64_t frame = 0;   // first differing frame (kMismatch)
  std::string reason;       // one line, for kMismatch and kUnreadable
};

// Reads and re-runs one record (of either form: records/format.h) headless
// with the game's own code. Writes no file. Refuses (kUnreadable) before
// running anything a record that is truncated, not a record, of an unknown
// version/rules, or that claims more than max_frames frames or sizes beyond
// the format's limits.
//
// A mismatch is reported at the first frame whose state differs from the
// record: the first frame with a check value (every 60th and the last) that
// disagrees, a game over before the record's last frame, or the last frame
// when the game is not over there or its score or stamp differ; or at a
// frame whose events set up a new game (a record holds one game, from its
// set-up frame to its game over).
//
// The reading (DecodeRecord) and the re-run are the whole cost; a server
// should look at the header first (CheckRecordHeader in records/format.h,
// a few microseconds) and leave this to threads of its own.
//
// Safe to call on several threads at once: every call has its own state,
// generator and headless display. The re-run is blind (see records/rerun.h)
// unless `drawing` asks for the pictures (shared, read-only); it never draws
// text, since no text changes the state. Both give the same verdict.
Verdict VerifyRecord(std::string_view bytes, std::int64_t max_frames, Drawing drawing = Drawing::kBlind);

// Which game a record holds, without proving it: read as VerifyRecord
// reads it and re-run blind for its digest, with no check value compared:
// about the cost of proving it, so for threads of its own too. The digest
// is the one VerifyRecord reports for a record it proves; one that would
// not verify may share the digest of one that does. A record that holds
// more than one game is not readable here (the reason names the frame).
// This is also how a digest kept from before is worked out again. Safe on
// several threads at once, like VerifyRecord.
struct Identity {
  bool readable = false;
  std::string digest;       // kept empty when unreadable
  std::string rules;        // the record's rules identifier
  std::int64_t frames = 0;  // frames played, as the record claims them
  std::string reason;       // why it is unreadable, one line
};
Identity IdentifyRecord(std::string_view bytes, std::int64_t max_frames);

}  // namespace potamop::records
