/*
 * Moves a whole board into an empty database, and reads a board's tables in batches of bounded
 * size. CopyBoard pins one snapshot of the source, checks its version and tables in it, then makes
 * the schema in the target and fills it inside a single write transaction, handing the batches of
 * ReadBoardRows to the inserts as they come. The column lists of BoardTables drive the checks, the
 * reads and the inserts alike, so names, order and kinds agree between them. ReadBoardRows runs
 * many separate queries, so a caller that needs one view of the board calls BeginSnapshot on the
 * same connection first.
 */
#include "ranking/storage/board_copy.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "ranking/storage/board_sql.h"
#include "ranking/storage/open_store.h"

namespace potamop::ranking {

namespace {

// `between` goes in once `out` holds text, so an empty part at the front would leave no mark; the
// callers here pass column names and size expressions.
std::string Join(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : between) + part;
  return out;
}

// ?first, ?first+1, ... in parentheses: a row value of `count` parameters.
std::string Parameters(std::size_t first, std::size_t count) {
  std::string marks = "(";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) marks += ", ";
    marks += '?';
    marks += std::to_string(first + i);
  }
  marks += ')';
  return marks;
}

std::vector<std::string> Strings(SqlConnection& c, const std::string& sql,
                                 const std::vector<SqlValue>& values) {
  Query q(c, sql);
  BindValues(*q.operator->(), values);
  std::vector<std::string> out;
  while (q->Step()) out.push_back(q->Text(0));
  return out;
}

// The first column of the first row, 0 when no row comes. DrawOnFrom also runs its writes through
// here for their effect alone: the one Step executes them.
std::int64_t Number(SqlConnection& c, const std::string& sql, const std::vector<SqlValue>& values) {
  Query q(c, sql);
  BindValues(*q.operator->(), values);
  return q->Step() ? q->Int(0) : 0;
}

// The database's own tables, and a table's columns, from its catalogue.
std::vector<std::string> TablesIn(SqlConnection& c, const BoardDatabase& db) {
  // The names SQLite keeps for itself are left out because UnknownTables would otherwise refuse a
  // board for its sqlite_sequence table.
  return Strings(c,
                 db.sqlite ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"
                           : "SELECT table_name FROM information_schema.tables"
                             " WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'",
                 {});
}

std::vector<std::string> ColumnsIn(SqlConnection& c, const BoardDatabase& db, const std::string& table) {
  return Strings(c,
                 db.sqlite ? "SELECT name FROM pragma_table_info(?1)"
                           : "SELECT column_name FROM information_schema.columns"
                             " WHERE table_schema = current_schema() AND table_name = ?1",
                 {table});
}

// Anything at all in the database: tables, indexes, views...
bool HoldsAnything(SqlConnection& c, const BoardDatabase& db) {
  return Number(c,
                db.sqlite
                    ? "SELECT COUNT(*) FROM sqlite_master"
                    : "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()",
                {}) > 0;
}

// Whether a SQLite file that is there holds anything, read without
// changing it (opening it as a board would turn on its write-ahead log);
// nullopt when it cannot be read as a database. A journal left beside it
// by a copy killed on the way is rolled back first, as any opener would.
std::optional<bool> SqliteFileHoldsAnything(const std::string& file) {
  std::error_code error;
  // A file of no bytes is an empty database to SQLite, so it is answered without being opened.
  // When the size cannot be read, the error is set and the open below decides.
  if (std::filesystem::file_size(file, error) == 0 && !error) return false;
  const auto holds = [&](int flags) -> std::optional<bool> {
    sqlite3* db = nullptr;
    std::optional<bool> found;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master", -1, &q, nullptr) == SQLITE_OK &&
          sqlite3_step(q) == SQLITE_ROW) {
        found = sqlite3_column_int64(q, 0) > 0;
      }
      // Finalized before the close, because sqlite3_close refuses a connection that still has a
      // statement. After a failed prepare `q` is null, which finalize takes as nothing to do; the
      // close is owed even after a failed open.
      sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return found;
  };
  const std::optional<bool> found = holds(SQLITE_OPEN_READONLY);
  // A read-only connection cannot roll a journal back, so its failure is final only when no
  // journal lies beside the file; with one, a second try opens for writing.
  if (found || !std::filesystem::exists(file + "-journal", error)) return found;
  return holds(SQLITE_OPEN_READWRITE);
}

// The last value the database drew for an id column (0: none), and the
// same set on a copy, so that no id is drawn twice across it.
std::int64_t DrawnUpTo(SqlConnection& c, const BoardDatabase& db, const std::string& table,
                       const std::string& column) {
  // SQLite keeps one counter per table, so the column matters only to PostgreSQL, whose sequence
  // is looked up by table and column and has no last value until its first draw.
  if (db.sqlite)
    return Number(c, "SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = ?1", {table});
  return Number(
      c, "SELECT COALESCE(pg_sequence_last_value(CAST(pg_get_serial_sequence(?1, ?2) AS regclass)), 0)",
      {table, column});
}

void DrawOnFrom(SqlConnection& c, const BoardDatabase& db, const std::string& table,
                const std::string& column, std::int64_t last) {
  // With nothing ever drawn the copy's counter stays as the migration made it; a PostgreSQL
  // sequence would refuse 0 at its default minimum of 1.
  if (last <= 0) return;
  if (db.sqlite) {
    // sqlite_sequence has no unique key on the name, so the row that inserting the copied ids may
    // have left is deleted first instead of updated by conflict.
    Number(c, "DELETE FROM sqlite_sequence WHERE name = ?1", {table});
    Number(c, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", {table, last});
  } else {
    // setval marks the value as used: after 41 the next id drawn is 42.
    Number(c, "SELECT setval(CAST(pg_get_serial_sequence(?1, ?2) AS regclass), ?3)", {table, column, last});
  }
}

// Turns a column into the value that is bound again later, as a key or in an insert, so the kinds
// must match the table's list. Plain integers ('i') and drawn ids ('n') both take the default
// branch.
SqlValue ReadValue(SqlStatement& q, int column, char kind) {
  if (q.IsNull(column)) return nullptr;
  switch (kind) {
    case 't':
      return q.Text(column);
    case 'x':
      return SqlBytes{q.Bytes(column)};
    case 'b':
      return std::int64_t{q.Bool(column) ? 1 : 0};
    default:
      return q.Int(column);
  }
}

// The board's tables as the source has them, against the copy's list: a
// table or column it does not know would be left behind.
std::optional<std::string> UnknownTables(SqlConnection& c, const BoardDatabase& db) {
  // ranking_schema is listed by hand because BoardTables leaves it out: its one row is written by
  // the migration and not copied.
  std::set<std::string> listed{"ranking_schema"};
  for (const BoardTable& table : BoardTables()) listed.insert(table.name);
  for (const std::string& table : TablesIn(c, db)) {
    if (!listed.contains(table)) return "its table " + table + " is none that this copy knows";
  }
  for (const BoardTable& table : BoardTables()) {
    std::set<std::string> known;
    for (const BoardColumn& column : ColumnsOf(table)) known.insert(column.name);
    const std::vector<std::string> columns = ColumnsIn(c, db, table.name);
    // The catalogue gives no columns for a table that is not there, so an empty list means a
    // missing table.
    if (columns.empty()) return std::string("it has no table ") + table.name;
    for (const std::string& column : columns) {
      if (!known.contains(column))
        return "its column " + column + " of " + table.name + " is none that this copy knows";
    }
    // By now each column found is a known one and names are unique within a table, so a differing
    // count can only mean a missing column: 3 found of 4 known, say.
    if (columns.size() != known.size()) return std::string("its table ") + table.name + " lacks a column";
  }
  return std::nullopt;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string ShownUrl(const std::string& url) {
  // A file path may hold ':' or '@' without either marking a password, so SQLite URLs are left
  // whole.
  if (url.starts_with("sqlite:")) return url;
  std::string shown = url;
  const auto scheme = shown.find("://");
  if (scheme == std::string::npos) return shown;
  const auto authority = scheme + 3;
  const auto end = std::min(shown.find_first_of("/?", authority), shown.size());
  // The last '@' before the path ends the password, so one with an '@' in it is hidden whole:
  // "u:p@ss@host" is shown as "u:***@host".
  const auto at = shown.rfind('@', end);
  if (at != std::string::npos && at >= authority) {
    const auto colon = shown.find(':', authority);
    // With no password the first colon is absent or belongs to the port, as in "u@host:5432";
    // either way it is not before the '@' and nothing is replaced.
    if (colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  }
  // A password may also stand among the URL's parameters. The search resumes past each match, so
  // the loop ends, and a longer name ending in "password=" is masked as well.
  for (std::size_t from = 0; (from = shown.find("password=", from)) != std::string::npos;) {
    from += 9;
    shown.replace(from, std::min(shown.find('&', from), shown.size()) - from, "***");
  }
  return shown;
}

std::optional<BoardDatabase> BoardDatabaseOf(const std::string& url) {
  constexpr std::string_view kSqlite = "sqlite:";
  // "sqlite:" with no file after it is refused here; it would otherwise name a database with an
  // empty path.
  if (url.starts_with(kSqlite) && url.size() > kSqlite.size()) {
    const std::string file = url.substr(kSqlite.size());
    return BoardDatabase{url, true, file, SqliteBackend(file)};
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return BoardDatabase{url, false, "", PostgresBackend(url)};
  }
  return std::nullopt;
}

void BeginSnapshot(SqlConnection& c, const BoardDatabase& db) {
  if (db.sqlite) {
    // A check's sorts of a big board go to scratch files, not to memory.
    c.Exec("PRAGMA temp_store=FILE");
    // A plain BEGIN takes no view yet: SQLite fixes it at the first read, as PostgreSQL does at
    // the first query below. In CopyBoard that is the look for the schema version, so the checks
    // and the rows see the same board.
    c.Exec("BEGIN");
  } else {
    c.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  }
}

std::int64_t SchemaVersionOf(SqlConnection& c, const BoardDatabase& db) {
  const std::vector<std::string> tables = TablesIn(c, db);
  // The catalogue is asked first because selecting from a missing table is an error, and on
  // PostgreSQL an error would spoil the snapshot's transaction.
  if (std::find(tables.begin(), tables.end(), "ranking_schema") == tables.end()) return 0;
  return Number(c, "SELECT COALESCE(MAX(version), 0) FROM ranking_schema", {});
}

// Splits the table's list at white space and each word at its colon: "id:n" becomes the column id
// of kind 'n'. The order of the list is the order of values in a BoardRow.
std::vector<BoardColumn> ColumnsOf(const BoardTable& table) {
  std::vector<BoardColumn> columns;
  std::istringstream words(table.columns);
  std::string word;
  while (words >> word) {
    const auto colon = word.find(':');
    columns.push_back(BoardColumn{word.substr(0, colon), colon + 1 < word.size() ? word[colon + 1] : 'i'});
  }
  return columns;
}

std::size_t ColumnIndex(const BoardTable& table, const std::string& name) {
  const std::vector<BoardColumn> columns = ColumnsOf(table);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  throw StoreError(std::string("the table ") + table.name + " has no column " + name);
}

// Pages by key instead of by OFFSET: each query starts after the last key read, so a late page
// needs no walk over the rows before it. Each page is read twice, first as keys with sizes, then
// as rows, so that the size of the binary data is known before any of it is loaded.
void ReadBoardRows(SqlConnection& c, const BoardTable& table, const std::string& where,
                   const std::function<void(std::vector<BoardRow>&)>& take) {
  const std::vector<BoardColumn> columns = ColumnsOf(table);
  std::vector<std::string> names, keys, sizes;
  std::vector<char> key_kinds;
  for (const BoardColumn& column : columns) {
    names.push_back(column.name);
    if (column.kind == 'x') sizes.push_back("COALESCE(LENGTH(" + column.name + "), 0)");
  }
  std::istringstream order(table.order);
  // "verified, level, bucket" gives three keys; the spaces around each are dropped so that
  // ColumnIndex finds it, and a key missing from the column list throws.
  for (std::string key; std::getline(order >> std::ws, key, ',');) {
    while (!key.empty() && key.back() == ' ') key.pop_back();
    keys.push_back(key);
    key_kinds.push_back(columns[ColumnIndex(table, key)].kind);
  }
  const std::size_t k = keys.size();
  // The parentheses keep an OR in the caller's condition from swallowing the key comparison that
  // follows the AND.
  const std::string from =
      std::string(" FROM ") + table.name + " WHERE " + (where.empty() ? "" : "(" + where + ") AND ");
  const std::string key_list = Join(keys, ", ");
  const std::string row_key = "(" + key_list + ")";
  const std::string ordered = " ORDER BY " + key_list;
  // First the keys of a page of rows with the bytes each holds, then the
  // rows themselves a run of keys at a time, those after the run before and
  // up to the run's last key: rows alike in their keys come in one run.
  const std::string size = sizes.empty() ? "0" : Join(sizes, " + ");
  const std::string first_keys =
      "SELECT " + key_list + ", " + size + from + "1 = 1" + ordered + " LIMIT " + std::to_string(kBatchRows);
  const std::string next_keys = "SELECT " + key_list + ", " + size + from + row_key + " > " +
                                Parameters(1, k) + ordered + " LIMIT " + std::to_string(kBatchRows);
  const std::string first_rows =
      "SELECT " + Join(names, ", ") + from + row_key + " <= " + Parameters(1, k) + ordered;
  // With two key columns this reads (client, at) > (?1, ?2) AND (client, at) <= (?3, ?4), compared
  // column by column from the left like the ORDER BY.
  const std::string next_rows = "SELECT " + Join(names, ", ") + from + row_key + " > " + Parameters(1, k) +
                                " AND " + row_key + " <= " + Parameters(k + 1, k) + ordered;

  std::optional<BoardRow> after;  // the last key read
  std::vector<BoardRow> page;
  std::vector<std::int64_t> bytes;
  std::vector<BoardRow> batch;
  for (;;) {
    page.clear();
    bytes.clear();
    {
      Query q(c, after ? next_keys : first_keys);
      if (after) BindValues(*q.operator->(), *after);
      while (q->Step()) {
        BoardRow key;
        for (std::size_t i = 0; i < k; ++i)
          key.push_back(ReadValue(*q.operator->(), static_cast<int>(i), key_kinds[i]));
        page.push_back(std::move(key));
        bytes.push_back(q->Int(static_cast<int>(k)));
      }
    }
    // Reached on an empty table, or when the page before was exactly full and nothing follows it.
    if (page.empty()) return;
    std::int64_t run_bytes = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
      run_bytes += bytes[i];
      // A run closes with the row that brings it to kBatchBytes, or with the page's last key.
      // Sizes of 3, 2 and 1 MiB make two runs: the first two rows (5 MiB), then the third. Without
      // binary columns the sizes are 0 and the whole page is one run.
      if (run_bytes < kBatchBytes && i + 1 < page.size()) continue;
      run_bytes = 0;
      // The values follow the numbering of next_rows: the key already reached first, then the
      // run's last key. The very first run has only the latter, as first_rows expects.
      BoardRow bounds = after ? *after : BoardRow{};
      bounds.insert(bounds.end(), page[i].begin(), page[i].end());
      batch.clear();
      {
        Query q(c, after ? next_rows : first_rows);
        BindValues(*q.operator->(), bounds);
        while (q->Step()) {
          BoardRow row;
          row.reserve(columns.size());
          for (std::size_t col = 0; col < columns.size(); ++col) {
            row.push_back(ReadValue(*q.operator->(), static_cast<int>(col), columns[col].kind));
          }
          batch.push_back(std::move(row));
        }
      }
      // The last key of a page always closes a run, so `after` ends on it and the next page begins
      // there. If equal keys straddle two runs, the first takes all of them, even those past the
      // page's limit, and the second may give `take` an empty batch.
      after = page[i];
      take(batch);
    }
    if (page.size() < kBatchRows) return;
  }
}

CopyOutcome CopyBoard(const BoardDatabase& from, const BoardDatabase& to,
                      const std::function<void(const std::string&)>& say) {
  using End = CopyOutcome::End;
  const auto started = std::chrono::steady_clock::now();
  if (from.sqlite && !std::filesystem::exists(from.file))
    return {End::kRefused, ShownUrl(from.url) + ": no such file"};
  std::unique_ptr<SqlConnection> source;
  try {
    source = from.backend.connect();
  } catch (const StoreError& e) {
    return {End::kRefused, e.what()};
  }
  // The board as one snapshot, from its schema version on.
  try {
    BeginSnapshot(*source, from);
    const std::int64_t version = SchemaVersionOf(*source, from);
    if (version == 0) return {End::kRefused, ShownUrl(from.url) + " holds no board"};
    // The column lists describe one schema version only, so an older board is refused just as a
    // newer one is.
    if (version != kSchemaVersion) {
      return {End::kRefused,
              ShownUrl(from.url) + " is a board of schema version " + std::to_string(version) +
                  ", this copy's is " + std::to_string(kSchemaVersion) +
                  (version < kSchemaVersion ? " (a server of this version brings it up to date)" : "")};
    }
    if (const auto unknown = UnknownTables(*source, from)) {
      return {End::kRefused, ShownUrl(from.url) + " is not a board as this copy knows it: " + *unknown};
    }
  } catch (const StoreError& e) {
    return {End::kRefused, e.what()};
  }

  // The target, as it was or absent, made only after it is known empty.
  const bool made = to.sqlite && !std::filesystem::exists(to.file);
  if (to.sqlite && !made) {
    const std::optional<bool> holds = SqliteFileHoldsAnything(to.file);
    if (!holds)
      return {End::kRefused, ShownUrl(to.url) + ": not a database this copy can read; nothing was written"};
    if (*holds) return {End::kRefused, ShownUrl(to.url) + " is not empty; nothing was written"};
  }
  std::unique_ptr<SqlConnection> target;
  // The connection is closed before its files are deleted. A target that was there already is only
  // closed, and a side file that does not exist is no error.
  const auto remove_made = [&] {
    target.reset();
    if (!made) return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::error_code ignored;
      std::filesystem::remove(to.file + suffix, ignored);
    }
  };
  try {
    target = to.backend.connect();
  } catch (const StoreError& e) {
    // A connect that fails may already have created the file.
    remove_made();
    return {End::kRefused, e.what()};
  }
  const SqlDialect& dialect = to.backend.dialect;
  std::string what;
  try {
    // A new SQLite file takes its one big transaction straight, without a
    // write-ahead log as large as the board; the servers' connections turn
    // the log on again.
    if (to.sqlite) target->Exec("PRAGMA journal_mode=DELETE");
    SqlTransaction write(*target, dialect.begin_write);
    if (*dialect.migration_lock != '\0') target->Exec(dialect.migration_lock);
    // Asked inside the write transaction, since a server may have made its board here after the
    // look at the file above; for PostgreSQL this is the first look. It must come before the
    // migration, whose own tables would count as content.
    if (HoldsAnything(*target, to)) {
      return {End::kRefused, ShownUrl(to.url) + " is not empty; nothing was written"};
    }
    // MigrateBoard would commit a transaction of its own and let servers find an empty board, so
    // the schema is made within this one.
    MigrateWithin(*target, dialect);
    for (const BoardTable& table : BoardTables()) {
      const std::vector<BoardColumn> columns = ColumnsOf(table);
      std::vector<std::string> names;
      for (const BoardColumn& column : columns) names.push_back(column.name);
      // Names and placeholders follow ColumnsOf, as the rows of ReadBoardRows do, so a row can be
      // bound as it is.
      const std::string insert = std::string("INSERT INTO ") + table.name + " (" + Join(names, ", ") +
                                 ") VALUES " + Parameters(1, names.size());
      // Rows the migration made (the key of the board's links) give way to
      // the original's.
      target->Exec(std::string("DELETE FROM ") + table.name);
      std::int64_t rows = 0;
      // The greatest id copied per column, filled only for those of kind 'n'.
      std::vector<std::int64_t> drawn(columns.size(), 0);
      std::vector<SqlCall> calls;
      ReadBoardRows(*source, table, "", [&](std::vector<BoardRow>& batch) {
        calls.clear();
        for (BoardRow& row : batch) {
          for (std::size_t col = 0; col < columns.size(); ++col) {
            if (const auto* n = std::get_if<std::int64_t>(&row[col]); n && columns[col].kind == 'n') {
              drawn[col] = std::max(drawn[col], *n);
            }
          }
          // The row is moved out here, so its ids are read above first. The batch keeps its size
          // and is still counted below.
          calls.push_back(SqlCall{insert, std::move(row), 0, {}});
        }
        target->RunTogether(calls);
        rows += static_cast<std::int64_t>(batch.size());
      });
      for (std::size_t col = 0; col < columns.size(); ++col) {
        if (columns[col].kind != 'n') continue;
        // Both numbers matter. The source's counter covers ids whose rows are gone: with 7 the
        // highest left but 10 drawn, the copy goes on at 11. Inserting explicit ids does not move
        // a PostgreSQL sequence, so it is set even when no row was lost.
        DrawOnFrom(*target, to, table.name, columns[col].name,
                   std::max(drawn[col], DrawnUpTo(*source, from, table.name, columns[col].name)));
      }
      char line[160];
      // The seconds run from the start of the copy, not of the table, and the line is said before
      // anything is committed.
      std::snprintf(line, sizeof line, "%s: %lld rows (%.1f s)", table.name, static_cast<long long>(rows),
                    SecondsSince(started));
      say(line);
      what += (what.empty() ? "" : ", ") + std::to_string(rows) + " " + table.name;
    }
    write.Commit();
    if (to.sqlite) {
      // SQLite does not change into write-ahead logging inside a transaction, so this waits for
      // the commit. The mode is stored in the file and holds for later connections.
      Query wal(*target, "PRAGMA journal_mode=WAL");
      wal->Step();
    }
    source->Exec("COMMIT");
  } catch (const StoreError& e) {
    remove_made();
    return {End::kFailed, std::string(e.what()) + "; nothing of the copy was committed to " +
                              ShownUrl(to.url) +
                              (made ? ", and the file made for it was removed" : ", which is as it was")};
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", SecondsSince(started));
  return {End::kDone, "copied " + what + " from " + ShownUrl(from.url) + " to " + ShownUrl(to.url) + " in " +
                          seconds + " s"};
}

}  // namespace potamop::ranking
