// The board's storage: one schema on SQLite (one file, the default) or on
// PostgreSQL (one database shared by several servers), created or brought up
// to date when the server starts. Every value a client sent reaches SQL only
// as a bound parameter.
//
// A place costs the same on a board of a thousand entries as on one of
// millions: the board keeps, in each entry's own transaction, a count of
// entries per score summed at four levels (score >> 24, >> 16, >> 8 and the
// exact score), so the entries above a score are a sum over at most ~900
// small rows; and each entry keeps its rank among equal scores, fixed when it
// is entered. That rank stays true because a new entry is never dated before
// the latest entry of its score (a clock stepping back moves a time forward by
// at most the step), and nothing is ever removed from the board.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/board/cursor.h"
#include "ranking/board/periods.h"

namespace potamop::ranking {

// One entry of the board.
struct Entry {
  std::int64_t id = 0;
  std::string name;
  std::int32_t score = 0;
  bool verified = false;          // proven by re-running its game record
  std::int64_t submitted_us = 0;  // microseconds since 1970-01-01 UTC
};

// A new entry. A proven one carries what its re-run found.
struct Submission {
  std::string name;
  std::int32_t score = 0;
  bool verified = false;
  // When it was sent; entered as no earlier than the latest entry of the
  // same score, so that equal scores keep the order they were entered in.
  std::int64_t submitted_us = 0;
  std::string digest;  // the game's content (proven only; empty for typed)
  std::int64_t frames = 0;
  std::string rules;
  std::string record;                       // the record's bytes as sent (proven only)
  std::string sent;                         // hex SHA-256 of those bytes (proven only)
  std::optional<std::uint32_t> start_seed;  // the generator its game started from (proven only)
};

// A proven entry whose game started from a given generator, with its record.
struct SameStart {
  std::int64_t id = 0;
  std::string record;
};

// One entry with all the board knows of it, for the entry's own page.
struct EntryDetail {
  Entry entry;
  std::int64_t place = 0;  // as the board stands now
  std::string digest;      // proven only; empty for typed
  std::int64_t frames = 0;
  std::string rules;
  bool has_record = false;  // its record's bytes are kept (not on boards before version 4)
};

struct Placed {
  std::int64_t id = 0;
  std::int64_t place = 0;  // 1 = best; among equal scores the earlier first
};

// An entry of a board with its place on that board.
struct PlacedEntry {
  Entry entry;
  std::int64_t place = 0;
};

inline constexpr std::int64_t kMostOnAPage = 100;

// One page of a board: the entries of a period (all time, the Japanese day
// or week holding `now_us`), best score first, the earlier among equals.
struct BoardQuery {
  Period period = Period::kAll;
  std::int64_t now_us = 0;          // microseconds since 1970 UTC
  std::int64_t limit = 10;          // 1 to kMostOnAPage
  std::optional<PageCursor> after;  // nullopt: the first page
};

struct BoardPage {
  // Each entry's place on its board as it stands now: all time's from the
  // counts per score, a day's or a week's counted among that period's
  // entries up to the cursor's entry. A cursor names a position only.
  std::vector<PlacedEntry> entries;
  std::optional<PageCursor> next;  // nullopt on the last page
  std::int64_t total = 0;          // entries in the period
};

// A player's entries, newest first.
struct PlayerPage {
  std::vector<PlacedEntry> entries;  // with their places on the whole board
  std::optional<PageCursor> next;    // nullopt on the last page
};

struct PlayerStats {
  std::int64_t entries = 0;
  std::int64_t proven = 0;
  std::optional<std::int32_t> best;  // nullopt when the name has no entry
};

// The database could not be reached or refused a statement.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // Enters a submission; nullopt when a proven entry of the same game (same
  // digest) is already on the board. Committed durably before it returns.
  virtual std::optional<Placed> Add(const Submission& submission) = 0;
  // The best `limit` entries: best score first, the earlier among equals.
  virtual std::vector<Entry> Top(std::int64_t limit) = 0;
  // The place an entry holds now, nullopt if there is no such entry.
  virtual std::optional<std::int64_t> PlaceOf(std::int64_t id) = 0;
  // The entry `id`, nullopt if there is no such entry.
  virtual std::optional<EntryDetail> Find(std::int64_t id) = 0;
  // The bytes of entry `id`'s record as they were sent; nullopt for a typed
  // entry, one entered before records were kept, or no such entry.
  virtual std::optional<std::string> RecordBytes(std::int64_t id) = 0;
  // The board's key for signing its links, the same for every server of
  // the board (ranking/board/added.h).
  virtual const std::string& LinkKey() = 0;
  // One page of the board of a period (see BoardQuery, BoardPage).
  virtual BoardPage Board(const BoardQuery& query) = 0;
  // Up to `limit` (1 to kMostOnAPage) entries under exactly this name,
  // newest first, after `after` (nullopt: from the newest).
  virtual PlayerPage PlayerEntries(const std::string& name, std::int64_t limit,
                                   const std::optional<PageCursor>& after) = 0;
  // How many entries the name has, how many of them proven, its best score.
  virtual PlayerStats PlayerSummary(const std::string& name) = 0;
  // Up to `limit` names (each once) that begin with `prefix`, byte by byte
  // of their UTF-8 (no wildcards), in that order; none for a prefix that is
  // not UTF-8.
  virtual std::vector<std::string> NamesStartingWith(const std::string& prefix, std::int64_t limit) = 0;
  // The newest `limit` (1 to kMostOnAPage) entries of the period holding
  // `now_us`, the proven ones alone if asked, newest first, with places
  // on the whole board.
  virtual std::vector<PlacedEntry> Recent(Period period, std::int64_t now_us, bool proven_only,
                                          std::int64_t limit) = 0;
  // True when a proven entry of the game with this digest is on the board.
  virtual bool HasDigest(const std::string& digest) = 0;
  // Whether a record of exactly these bytes (their hex SHA-256) is on the
  // board.
  virtual bool HasSent(const std::string& sent) = 0;
  // Up to `most` proven entries whose games started from `seed`, best first.
  virtual std::vector<SameStart> StartedFrom(std::uint32_t seed, std::int64_t most) = 0;
  // Counts one submission of `client` at `now_us` (microseconds since 1970
  // UTC), unless the client already made `most` in the `window_us` before:
  // then false, and nothing counted. Every server on the database shares the
  // count. The count only paces clients: it may be lost in a crash.
  virtual bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                               std::int64_t most) = 0;
};

}  // namespace potamop::ranking
