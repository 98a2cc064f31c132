// The board's storage: one schema on SQLite (one file, the default) or on
// PostgreSQL (one database shared by several servers), created or brought up
// to date when the server starts. Every value a client sent reaches SQL only
// as a bound parameter.
//
// Proven entries and typed scores are two boards (ranking/board/kinds.h),
// each with places of its own, and the operator may take an entry off them
// (hide it) or ban a name, whose entries are hidden with it: a hidden entry
// is on no board, page, feed or list, and the entries below it move up.
//
// A place costs the same on a board of a thousand entries as on one of
// millions: the board keeps, in each entry's own transaction, a count of
// the shown entries of each kind per score summed at four levels (score >>
// 24, >> 16, >> 8 and the exact score), so the entries above a score are a
// sum over at most ~900 small rows; and each entry keeps its rank among the
// equal scores of its kind, hidden ones included, fixed when it is entered.
// That rank stays true because a new entry is never dated before the latest
// entry of its score (a clock stepping back moves a time forward by at most
// the step) and nothing is ever removed; the hidden entries before it among
// its equals (found through an index of the hidden entries alone) are
// counted off. Hiding an entry or showing it again changes its counts by
// one: nothing is ever counted again whole. The boards of a Japanese day
// and week have indexes of their own, each entry filed under its day and
// week, and a count of their entries, so that their first pages cost the
// same at a thousand or a million entries in that day or week; a page
// further down counts the entries before it through the same index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/board/cursor.h"
#include "ranking/board/kinds.h"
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
  std::int64_t place = 0;  // on its kind's board as it stands now (meaningless when hidden)
  std::string digest;      // proven only; empty for typed
  std::int64_t frames = 0;
  std::string rules;
  bool has_record = false;  // its record's bytes are kept (not on boards before version 4)
  bool hidden = false;      // taken off the boards by the operator
};

struct Placed {
  std::int64_t id = 0;
  std::int64_t place = 0;  // on its kind's board: 1 = best; among equal scores the earlier first
};

// An entry of a board with its place on its kind's board.
struct PlacedEntry {
  Entry entry;
  std::int64_t place = 0;
};

inline constexpr std::int64_t kMostOnAPage = 100;

// One page of a board: the shown entries of a kind and a period (all time,
// the Japanese day or week holding `now_us`), best score first, the earlier
// among equals.
struct BoardQuery {
  Kind kind = Kind::kProven;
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
  std::int64_t total = 0;          // shown entries of the kind in the period
};

// A player's shown entries of both kinds, newest first.
struct PlayerPage {
  std::vector<PlacedEntry> entries;  // with their places on their kinds' whole boards
  std::optional<PageCursor> next;    // nullopt on the last page
};

struct PlayerStats {
  std::int64_t entries = 0;
  std::int64_t proven = 0;
  std::optional<std::int32_t> best;  // of either kind; nullopt when the name has no entry shown
  std::optional<std::int32_t> best_proven, best_typed;
};

// Whether an entry is there, and shown.
enum class Standing { kNone, kShown, kHidden };

// What the operator does (potamop-ranking admin), from the shell, never over
// the web; each action goes into the board's log, which is only ever added
// to, with its time, the operator and the reason.
enum class Action { kHide, kUnhide, kBan, kUnban };

// "hide", "unhide", "ban", "unban", as the log keeps them and the command
// line names them; nullopt for anything else.
inline std::string_view ActionName(Action action) {
  switch (action) {
    case Action::kHide:
      return "hide";
    case Action::kUnhide:
      return "unhide";
    case Action::kBan:
      return "ban";
    case Action::kUnban:
      break;
  }
  return "unban";
}
inline std::optional<Action> ParseAction(std::string_view text) {
  for (const Action a : {Action::kHide, Action::kUnhide, Action::kBan, Action::kUnban}) {
    if (ActionName(a) == text) return a;
  }
  return std::nullopt;
}

struct Moderation {
  Action action = Action::kHide;
  std::int64_t entry = 0;  // hide, unhide
  std::string name;        // ban, unban: exactly as the board keeps it
  std::string reason;
  std::string operator_name;  // the system user who acted
  std::int64_t at_us = 0;
};

// What an action came to. Hiding takes the entry off every board (hidden
// by the operator, it stays so when a ban of its name is lifted); showing
// it again puts it back at its place, unless its name is banned: then it
// stays hidden with the name's ban. Showing an entry that is shown closes
// its reports and changes nothing else. Banning a name hides its shown
// entries and refuses its submissions; lifting the ban shows again the
// entries that it hid. Each hide or show of an entry closes its open
// reports, and a ban those of the name's entries.
struct Moderated {
  enum class Result {
    kDone,
    kNotThere,   // no such entry; a name that is not banned (unban)
    kUnchanged,  // the action would change nothing
  };
  Result result = Result::kDone;
  std::int64_t entries = 0;         // entries taken off the boards or put back
  std::int64_t reports_closed = 0;  // open reports the action closed
  bool name_banned = false;         // an entry not shown again: its name is banned
  bool banned_hidden = false;       // kUnchanged: the entry is hidden by its name's ban
};

// One action of the log.
struct LoggedAction {
  std::int64_t id = 0;  // rises with every action
  std::int64_t at_us = 0;
  std::string operator_name;
  Action action = Action::kHide;
  std::int64_t entry = 0;  // hide, unhide
  std::string name;        // ban, unban
  std::string reason;
};

struct ModerationPage {
  std::vector<LoggedAction> actions;  // newest first
  std::optional<PageCursor> next;     // nullopt on the last page
};

// A visitor's report of an entry (its page's form). One client's reports of
// one entry count once while they are open.
enum class Reported { kCounted, kAgain, kNoSuchEntry, kHidden };

struct VisitorReport {
  std::int64_t at_us = 0;
  std::string reason;  // as the visitor wrote it: shown escaped, never as it is
  bool open = true;
};

// The reports of one entry, for the operator.
struct ReportedEntry {
  Entry entry;
  bool hidden = false;
  std::int64_t open = 0, closed = 0;   // clients that reported it
  std::vector<VisitorReport> reports;  // newest first, at most kReportsListed
};

inline constexpr std::size_t kReportsListed = 10;

// The database could not be reached or refused a statement.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // Enters a submission, on its kind's board; nullopt when a proven entry of
  // the same game (same digest) is on the board already, shown or hidden,
  // or when its name is banned. Committed durably before it returns.
  virtual std::optional<Placed> Add(const Submission& submission) = 0;
  // The best `limit` shown entries of a kind: best score first, the earlier
  // among equals.
  virtual std::vector<Entry> Top(Kind kind, std::int64_t limit) = 0;
  // The place an entry holds now on its kind's board; nullopt if there is no
  // such entry or it is hidden.
  virtual std::optional<std::int64_t> PlaceOf(std::int64_t id) = 0;
  // The entry `id`, shown or hidden; nullopt if there is no such entry.
  virtual std::optional<EntryDetail> Find(std::int64_t id) = 0;
  virtual Standing StandingOf(std::int64_t id) = 0;
  // The bytes of entry `id`'s record as they were sent; nullopt for a typed
  // entry, one entered before records were kept, or no such entry.
  virtual std::optional<std::string> RecordBytes(std::int64_t id) = 0;
  // The board's key for signing its links, the same for every server of
  // the board (ranking/board/added.h).
  virtual const std::string& LinkKey() = 0;
  // One page of the board of a kind and a period (see BoardQuery, BoardPage).
  virtual BoardPage Board(const BoardQuery& query) = 0;
  // Up to `limit` (1 to kMostOnAPage) shown entries under exactly this name,
  // newest first, after `after` (nullopt: from the newest).
  virtual PlayerPage PlayerEntries(const std::string& name, std::int64_t limit,
                                   const std::optional<PageCursor>& after) = 0;
  // How many shown entries the name has, how many of them proven, its best
  // scores.
  virtual PlayerStats PlayerSummary(const std::string& name) = 0;
  // Up to `limit` names (each once) of shown entries that begin with
  // `prefix`, byte by byte of their UTF-8 (no wildcards), in that order; none
  // for a prefix that is not UTF-8.
  virtual std::vector<std::string> NamesStartingWith(const std::string& prefix, std::int64_t limit) = 0;
  // The newest `limit` (1 to kMostOnAPage) shown entries of a kind in the
  // period holding `now_us`, newest first, with places on their kind's
  // whole board.
  virtual std::vector<PlacedEntry> Recent(Kind kind, Period period, std::int64_t now_us,
                                          std::int64_t limit) = 0;
  // True when a proven entry of the game with this digest is on the board,
  // shown or hidden.
  virtual bool HasDigest(const std::string& digest) = 0;
  // True when submissions under exactly this name are refused.
  virtual bool IsBanned(const std::string& name) = 0;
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

  // A visitor's report of entry `id`, from `client` (as the per-client limit
  // counts it), at `now_us`.
  virtual Reported Report(std::int64_t id, const std::string& client, const std::string& reason,
                          std::int64_t now_us) = 0;
  // The operator's action, with its counts, its log and the reports it
  // closes in one transaction: seen at once by every server of the board.
  virtual Moderated Moderate(const Moderation& action) = 0;
  // Up to `limit` (1 to kMostOnAPage) actions of the log, newest first,
  // after `after` (nullopt: from the newest).
  virtual ModerationPage ModerationLog(std::int64_t limit, const std::optional<PageCursor>& after) = 0;
  // The reported entries, with their open reports (and the closed ones too
  // if asked), the most reported first.
  virtual std::vector<ReportedEntry> Reports(bool closed_too) = 0;
};

}  // namespace potamop::ranking
