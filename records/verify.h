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
  std::string digest;       // hex digest of the game itself (see Digest in
                            // records/format.h): same game -> same digest
  std::int64_t frame = 0;   // first differing frame (kMismatch)
  std::string reason;       // one line, for kMismatch and kUnreadable
};

// Reads and re-runs one record (of either form: records/format.h)
// headless with the game's own code. Writes no file. Refuses (kUnreadable) before running anything a record
// that is truncated, not a record, of an unknown version/rules, or that claims more than max_frames frames or
// sizes beyond the format's limits.
//
// A mismatch is reported at the first frame whose state differs from the
// record: the first frame with a check value (every 60th and the last) that
// disagrees, a game over before the record's last frame, or the last frame
// when the game is not over there or its score or stamp differ.
//
// Safe to call on several threads at once: every call has its own state,
// generator and headless display. The re-run is blind (see records/rerun.h)
// unless `drawing` asks for the pictures (shared, read-only); it never draws
// text, since no text changes the state. Both give the same verdict.
Verdict VerifyRecord(std::string_view bytes, std::int64_t max_frames, Drawing drawing = Drawing::kBlind);

// What a record is before it is proved: read as VerifyRecord reads it, with
// only the set-up frame run, a small part of a re-run. The digest is the
// one VerifyRecord reports, so a game sent before is known before it is
// re-run. A record that would not verify may share the digest of one that
// does. Safe on several threads at once, like VerifyRecord.
struct Identity {
  bool readable = false;
  std::string digest;       // kept empty when unreadable
  std::string rules;        // the record's rules identifier
  std::int64_t frames = 0;  // frames played, as the record claims them
  std::string reason;       // why it is unreadable, one line
};
Identity IdentifyRecord(std::string_view bytes, std::int64_t max_frames);

}  // namespace potamop::records
