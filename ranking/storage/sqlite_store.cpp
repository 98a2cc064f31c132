// The board in one SQLite file: write-ahead log with synchronous commits, so
// an entry that was answered 201 survives the process being killed. This is
// only the binding of statements; the board's SQL is in board_sql.cpp.
#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "ranking/storage/board_sql.h"
#include "ranking/storage/open_store.h"

namespace potamop::ranking {

namespace {

[[noreturn]] void Fail(sqlite3* db) { throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db)); }

class SqliteStatement final : public SqlStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                           nullptr) != SQLITE_OK) {
      Fail(db);
    }
  }
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void Bind(int i, std::int64_t v) override { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void Bind(int i, std::string_view v) override {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  void BindBytes(int i, std::string_view v) override {
    // An empty blob, not NULL: sqlite3_bind_blob takes a null pointer for NULL.
    Check(sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT));
  }
  void BindNull(int i) override { Check(sqlite3_bind_null(stmt_, i)); }
  bool Step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_);
    return false;
  }
  std::int64_t Int(int col) override { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) override {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::string Bytes(int col) override {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  bool Bool(int col) override { return sqlite3_column_int64(stmt_, col) != 0; }
  bool IsNull(int col) override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  void Reset() noexcept override {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& file) {
    const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = "sqlite: " + file + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      throw StoreError(message);
    }
    try {
      // A file we may not write is opened read-only without a word; every
      // submission on it would fail, so it is refused here instead.
      if (ReadOnly()) throw StoreError("sqlite: " + file + ": the database is read-only");
      sqlite3_busy_timeout(db_, 10000);
      {
        Query wal(*this, "PRAGMA journal_mode=WAL");
        if (!wal->Step() || wal->Text(0) != "wal")
          throw StoreError("sqlite: " + file + ": cannot use a write-ahead log");
      }
      // A commit reaches the disk before the client hears 201.
      Exec("PRAGMA synchronous=FULL");
      // Each statement of a many-entry transaction keeps a journal of its
      // own; in memory it is kept in small pieces, where a spill file would
      // take and give back 64 KiB blocks every statement.
      Exec("PRAGMA temp_store=MEMORY");
    } catch (...) {
      statements_.clear();
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteConnection() override {
    statements_.clear();
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  SqlStatement& Prepare(const std::string& sql) override {
    auto& statement = statements_[sql];
    if (statement == nullptr) statement = std::make_unique<SqliteStatement>(db_, sql);
    return *statement;
  }
  void Exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = std::string("sqlite: ") + (error ? error : sqlite3_errmsg(db_));
      sqlite3_free(error);
      throw StoreError(message);
    }
  }
  bool Healthy() override { return sqlite3_get_autocommit(db_) != 0; }
  bool ReadOnly() override { return sqlite3_db_readonly(db_, "main") == 1; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace

SqlDialect SqliteDialect() {
  return SqlDialect{
      .one_writer = true,
      .begin_write = "BEGIN IMMEDIATE",  // the write lock now, not at the first write
      .id_column = "INTEGER PRIMARY KEY AUTOINCREMENT",
      .boolean = "INTEGER",
      .bytes = "BLOB",
      .counts_options = " WITHOUT ROWID",
      .unlogged = "",
      .bytewise = " COLLATE BINARY",
      .proven = "verified = 1",
      .migration_lock = "",
      .board_lock = "",
      .pace_lock = "",
      .durable_commits = "PRAGMA synchronous=FULL",
      .loose_commits = "PRAGMA synchronous=OFF",
      .has_column = "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2",
  };
}

SqlBackend SqliteBackend(const std::string& file) {
  return SqlBackend{SqliteDialect(), [file] { return std::make_unique<SqliteConnection>(file); }};
}

std::unique_ptr<Store> OpenSqliteStore(const std::string& file) { return OpenSqlStore(SqliteBackend(file)); }

}  // namespace potamop::ranking
