// The two databases as the board's SQL layer (board_sql.h) sees them: a
// connection that prepares, binds and steps statements, and the few words in
// which their SQL differs. A backend (sqlite_store.cpp, postgres_store.cpp)
// only binds and runs statements; what they say, the schema and its
// migration, the pool and the group commit are written once, above it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace potamop::ranking {

// One prepared statement of one connection. Parameters are written ?1, ?2...
// in the SQL of either database and numbered from 1; columns from 0. Errors
// are thrown as StoreError (store.h).
class SqlStatement {
 public:
  virtual ~SqlStatement() = default;
  virtual void Bind(int index, std::int64_t value) = 0;
  virtual void Bind(int index, std::string_view value) = 0;
  virtual void BindBytes(int index, std::string_view bytes) = 0;  // binary, NULs and all
  virtual void BindNull(int index) = 0;
  // Runs the statement on the first call; true while there is a row.
  virtual bool Step() = 0;
  virtual std::int64_t Int(int column) = 0;
  virtual std::string Text(int column) = 0;
  virtual std::string Bytes(int column) = 0;  // a binary column's bytes
  virtual bool Bool(int column) = 0;
  virtual bool IsNull(int column) = 0;
  // Done with: the bindings and rows go, and it is ready to run again.
  virtual void Reset() noexcept = 0;
};

// Binary data for a parameter (BLOB, bytea), unlike text free to hold NULs.
struct SqlBytes {
  std::string bytes;
};

// A value for a parameter: NULL, a number, text or binary data.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, SqlBytes>;

// Binds ?1, ?2... to the values in order.
void BindValues(SqlStatement& statement, const std::vector<SqlValue>& values);

// One of several statements run together (SqlConnection::RunTogether): its
// SQL and parameters, and once run, the first `columns` columns (integers)
// of every row it gave.
struct SqlCall {
  std::string sql;
  std::vector<SqlValue> parameters;
  int columns = 0;
  std::vector<std::vector<std::int64_t>> rows;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // Runs the calls in order; a StoreError when one fails (those after it
  // may not have run). Here one by one; a backend whose server is a round
  // trip away sends them all in one exchange.
  virtual void RunTogether(std::vector<SqlCall>& calls);
  // The statement, prepared on this connection the first time and kept.
  virtual SqlStatement& Prepare(const std::string& sql) = 0;
  // Runs SQL without parameters, its rows (if any) unread.
  virtual void Exec(const std::string& sql) = 0;
  // May go to the next caller: still connected, no transaction left open.
  virtual bool Healthy() = 0;
  // Opened on a database that refused writes; it stays so.
  virtual bool ReadOnly() = 0;
};

// A statement in use; reset when it goes, so that no half-read statement
// holds a snapshot of the board open on a pooled connection.
class Query {
 public:
  Query(SqlConnection& connection, const std::string& sql) : statement_(connection.Prepare(sql)) {}
  ~Query() { statement_.Reset(); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  SqlStatement* operator->() { return &statement_; }

 private:
  SqlStatement& statement_;
};

// Where the databases' SQL differs, as words to put in it.
struct SqlDialect {
  // One connection writes at a time, whatever it writes (SQLite's file):
  // counting submissions waits its turn on the board's writer.
  bool one_writer;
  const char* begin_write;     // a transaction that will write
  const char* id_column;       // entries.id, drawn by the database
  const char* boolean;         // the type of a flag
  const char* bytes;           // the type of binary data
  const char* counts_options;  // after the definition of board_counts
  const char* unlogged;        // before TABLE, for rows that need not survive a crash
  // After a name: compared byte by byte (code point by code point, in
  // UTF-8), whatever the database's own order of text, as the players'
  // index is kept.
  const char* bytewise;
  const char* proven;  // true of a proven entry, as the feed's partial index says it
  // Statements that take a lock held to the end of the transaction, so that
  // servers sharing one database take turns; empty where the transaction
  // alone does so (SQLite's one writer at a time).
  const char* migration_lock;
  const char* board_lock;  // around every write to the board
  const char* pace_lock;   // around the counting of submissions
  // Run before a transaction begins: its commit reaches the disk before it
  // returns (every connection's commits do, as opened), or it need not (the
  // per-client count of submissions may be lost in a crash).
  const char* durable_commits;
  const char* loose_commits;
  // One row holding 1 when table ?1 has a column named ?2, else 0.
  const char* has_column;
};

using SqlConnect = std::function<std::unique_ptr<SqlConnection>()>;

struct SqlBackend {
  SqlDialect dialect;
  SqlConnect connect;  // opens a connection or throws StoreError
};

}  // namespace potamop::ranking
