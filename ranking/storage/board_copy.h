// A whole board moved from one database to another while servers write on
// it, and a board read in bounded batches: what `potamop-ranking copy` and
// `potamop-ranking check` stand on. The tables and their columns are the
// list beside the migration (BoardTables, board_sql.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ranking/storage/board_sql.h"

namespace potamop::ranking {

// A board's database named by URL, opened for a copy or a check rather than
// for a server.
struct BoardDatabase {
  std::string url;
  bool sqlite = false;
  std::string file;  // SQLite's file; empty for PostgreSQL
  SqlBackend backend;
};

// sqlite:FILE, postgresql://... or postgres://...; nullopt for anything else.
std::optional<BoardDatabase> BoardDatabaseOf(const std::string& url);

// The URL as it may be shown: a PostgreSQL password in it as ***.
std::string ShownUrl(const std::string& url);

// Begins a transaction that reads one view of the board, whatever servers
// commit while it lasts: on SQLite a read transaction (the write-ahead log
// keeps what it sees), on PostgreSQL REPEATABLE READ, READ ONLY. Ended by
// COMMIT.
void BeginSnapshot(SqlConnection& connection, const BoardDatabase& database);

// The board's schema version; 0 when the database holds no board.
std::int64_t SchemaVersionOf(SqlConnection& connection, const BoardDatabase& database);

// A column of a table in BoardTables, with its kind (board_sql.h).
struct BoardColumn {
  std::string name;
  char kind = 'i';
};
std::vector<BoardColumn> ColumnsOf(const BoardTable& table);
// The index of a column in ColumnsOf(table), by name.
std::size_t ColumnIndex(const BoardTable& table, const std::string& name);

// A row as read: its values in the order of ColumnsOf, NULL as nullptr, a
// flag as 0 or 1.
using BoardRow = std::vector<SqlValue>;

// The most rows and about the most bytes of binary data in one batch (a row
// of more comes alone): a batch of records stays a few MiB whatever the
// board holds.
inline constexpr std::size_t kBatchRows = 1000;
inline constexpr std::int64_t kBatchBytes = std::int64_t{4} << 20;

// Reads the rows of `table` that `where` holds (SQL over its columns; ""
// for every row) in the order of table.order, batch after batch, each given
// to `take` as soon as it is read.
void ReadBoardRows(SqlConnection& connection, const BoardTable& table, const std::string& where,
                   const std::function<void(std::vector<BoardRow>& batch)>& take);

struct CopyOutcome {
  // Refused: nothing was begun (a database not reached, a target not
  // empty). Failed: the copy stopped on the way and nothing of it was
  // committed; a file made for it is removed.
  enum class End { kDone, kFailed, kRefused };
  End end = End::kFailed;
  std::string message;  // one line: why, or for kDone what was copied
};

// Copies the board of `from` as one snapshot into `to`, which must be empty
// or (SQLite) absent: its schema is made as a server makes it and filled in
// one transaction, so that no server ever sees half a copy. `say` hears a
// line as each table is done.
CopyOutcome CopyBoard(const BoardDatabase& from, const BoardDatabase& to,
                      const std::function<void(const std::string&)>& say);

}  // namespace potamop::ranking
