// The board's SQL, written once for SQLite and PostgreSQL: the schema and its
// migration, an entry going in, a place, the best entries, one entry and its
// record, a digest, the count of one client's submissions, the boards by
// kind and period, the players' pages, the feeds, and moderation (the
// operator's actions and log, the banned names, the visitors' reports). Each runs on one connection inside
// whatever transaction its caller holds; the store (OpenSqlStore) holds them.
//
// How a place is found on a board of millions is told in store.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/storage/open_store.h"
#include "ranking/storage/sql_connection.h"

namespace potamop::ranking {

// A transaction begun by `begin` (a dialect's begin_write, or a read),
// rolled back unless committed.
class SqlTransaction {
 public:
  SqlTransaction(SqlConnection& connection, const char* begin) : connection_(connection) {
    connection_.Exec(begin);
  }
  ~SqlTransaction() {
    if (!open_) return;
    try {
      connection_.Exec("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is closed rather than pooled: it is not healthy.
    }
  }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  void Commit() {
    connection_.Exec("COMMIT");
    open_ = false;
  }

 private:
  SqlConnection& connection_;
  bool open_ = true;
};

// Creates the board or brings an older one up to kSchemaVersion, in one
// transaction; a database of a newer version is refused (StoreError).
void MigrateBoard(SqlConnection& connection, const SqlDialect& dialect);
// The same inside a write transaction the caller holds (a copy makes the
// board and fills it in one).
void MigrateWithin(SqlConnection& connection, const SqlDialect& dialect);

// A table of the board as a copy reads and writes it: its name, the columns
// its rows are read in the order of (rows alike in them are read together),
// and each column with its kind: i an integer, n an integer the database
// draws (an id: the copy draws on from where the original stopped), t text,
// b a flag, x binary data.
struct BoardTable {
  const char* name;
  const char* order;    // "level, bucket"
  const char* columns;  // "level:i bucket:i n:i"
};
// Every table of the board but ranking_schema (the migration writes its
// row): a table or column a migration adds is added here too, or a copy
// refuses the board.
const std::vector<BoardTable>& BoardTables();

// Counts every entry of the board into an empty board_counts, as the board
// keeps its counts (board_sql.cpp tells the levels): for a board made or
// loaded straight through SQL.
std::string RecountSql();

// The writes, as statements added to a transaction's calls (run together,
// SqlConnection::RunTogether), and what they gave once run. The caller
// holds the write transaction and the dialect's lock around them.
//
// Enters one submission: its counts, then the entry, with its place read
// before the transaction ends. nullopt (and nothing changed) when a proven
// entry of the same game is on the board, entered earlier in the same
// transaction included.
inline constexpr std::size_t kCallsPerEntry = 2;
void EnterOnBoard(std::vector<SqlCall>& calls, const SqlDialect& dialect, const Submission& submission);
std::optional<Placed> EnteredOnBoard(const SqlCall* calls);  // the entry's kCallsPerEntry

// Counts one submission of `client` unless it made `most` since `since_us`:
// then false and nothing counted.
void CountRecent(std::vector<SqlCall>& calls, const std::string& client, std::int64_t now_us,
                 std::int64_t since_us, std::int64_t most);
bool CountedRecent(const SqlCall& call);
// Removes the counted submissions made at `since_us` or before.
void ForgetRecent(std::vector<SqlCall>& calls, std::int64_t since_us);

std::optional<std::int64_t> PlaceOnBoard(SqlConnection& connection, std::int64_t id);
std::vector<Entry> TopOfBoard(SqlConnection& connection, Kind kind, std::int64_t limit);
bool DigestOnBoard(SqlConnection& connection, const std::string& digest);
bool BannedOnBoard(SqlConnection& connection, const std::string& name);
bool SentOnBoard(SqlConnection& connection, const std::string& sent);
std::vector<SameStart> StartedFromOnBoard(SqlConnection& connection, std::uint32_t seed, std::int64_t most);
std::optional<EntryDetail> FindOnBoard(SqlConnection& connection, std::int64_t id);
Standing StandingOnBoard(SqlConnection& connection, std::int64_t id);
std::optional<std::string> RecordOnBoard(SqlConnection& connection, std::int64_t id);
// The key that signs the board's links (ranking/board/added.h).
std::string LinkKeyOfBoard(SqlConnection& connection);

// The reads of the boards by period, the players' pages and the feeds
// (store.h tells what each gives).
BoardPage BoardOfPeriod(SqlConnection& connection, const BoardQuery& query);
PlayerPage EntriesOfPlayer(SqlConnection& connection, const SqlDialect& dialect, const std::string& name,
                           std::int64_t limit, const std::optional<PageCursor>& after);
PlayerStats StatsOfPlayer(SqlConnection& connection, const SqlDialect& dialect, const std::string& name);
std::vector<std::string> NamesFrom(SqlConnection& connection, const SqlDialect& dialect,
                                   const std::string& prefix, std::int64_t limit);
std::vector<PlacedEntry> RecentOnBoard(SqlConnection& connection, Kind kind, Period period,
                                       std::int64_t now_us, std::int64_t limit);

// Moderation, each in a write transaction of its own taken in turn with the
// entries going in (the dialect's board lock): a visitor's report, the
// operator's action with its counts, log and the reports it closes; and the
// reads of the log and the reports.
Reported ReportOnBoard(SqlConnection& connection, const SqlDialect& dialect, std::int64_t id,
                       const std::string& client, const std::string& reason, std::int64_t now_us);
Moderated ModerateBoard(SqlConnection& connection, const SqlDialect& dialect, const Moderation& action);
ModerationPage LogOfBoard(SqlConnection& connection, std::int64_t limit,
                          const std::optional<PageCursor>& after);
std::vector<ReportedEntry> ReportsOnBoard(SqlConnection& connection, bool closed_too);

// A read as the store runs it: its SQL and parameters; named, so that the
// benchmark can show how the database plans each.
struct SqlRead {
  const char* what;
  std::string sql;
  std::vector<SqlValue> parameters;
};
// The boards' first pages (day, week, all time, of either kind) and their
// counts, a page of all time and of a day and a week after `deep` with the
// count of the period's entries before it, a player's page and summary,
// names beginning with `prefix`, two feeds and the moderation log's first
// page.
std::vector<SqlRead> BoardReads(const SqlDialect& dialect, std::int64_t now_us, const PageCursor& deep,
                                const std::string& name, const std::string& prefix);

// What a check of the board finds kept against what its entries give: a
// count of a kind's board (at its level and bucket, as EnterOnBoard keeps
// them and board_sql.cpp tells) or an entry's rank among the equal scores
// of its kind that disagree. The first `most` in order, and how many there
// are.
struct CountFault {
  Kind kind = Kind::kProven;
  std::int64_t level = 0, bucket = 0, kept = 0, counted = 0;
};
struct TieFault {
  std::int64_t id = 0, kept = 0, counted = 0;
};
template <typename Fault>
struct Faults {
  std::vector<Fault> first;
  std::int64_t total = 0;
};
Faults<CountFault> CountFaultsOnBoard(SqlConnection& connection, std::int64_t most);
Faults<TieFault> TieFaultsOnBoard(SqlConnection& connection, std::int64_t most);

// The two databases' words, as their stores use them.
SqlDialect SqliteDialect();
SqlDialect PostgresDialect();
// Their connections with those words: a SQLite file (created when missing)
// or a PostgreSQL database by its URL.
SqlBackend SqliteBackend(const std::string& file);
SqlBackend PostgresBackend(const std::string& url);

// The store over a backend: its SQL from this file, one pool of connections,
// and one writer that enters every submission waiting in one commit.
std::unique_ptr<Store> OpenSqlStore(SqlBackend backend);

}  // namespace potamop::ranking
