// The board in one SQLite file: write-ahead log with synchronous commits, so
// an entry that was answered 201 survives the process being killed. Each
// request thread takes a connection of its own from a small pool.
#include <sqlite3.h>

#include <mutex>
#include <vector>

#include "ranking/store.h"

namespace potamop::ranking {

namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int i, std::int64_t v) { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void Bind(int i, const std::string& v) {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  void BindNull(int i) { Check(sqlite3_bind_null(stmt_, i)); }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() { throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = std::string("sqlite: ") + (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    throw StoreError(message);
  }
}

// Rolls back an open transaction unless it was committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { Exec(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec(db_, "COMMIT");
    open_ = false;
  }

 private:
  sqlite3* db_;
  bool open_ = true;
};

constexpr const char* kPlaceSql =
    "SELECT (SELECT COUNT(*) FROM entries o WHERE o.score > e.score OR (o.score = e.score AND "
    "(o.submitted < e.submitted OR (o.submitted = e.submitted AND o.id < e.id)))) + 1 "
    "FROM entries e WHERE e.id = ?1";

std::optional<std::int64_t> QueryPlace(sqlite3* db, std::int64_t id) {
  Statement q(db, kPlaceSql);
  q.Bind(1, id);
  if (!q.Step()) return std::nullopt;
  return q.Int(0);
}

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string file) : file_(std::move(file)) {
    sqlite3* db = Connect();
    try {
      Migrate(db);
    } catch (...) {
      sqlite3_close(db);
      throw;
    }
    idle_.push_back(db);
  }
  ~SqliteStore() override {
    for (sqlite3* db : idle_) sqlite3_close(db);
  }

  std::optional<Placed> Add(const Submission& s) override {
    Lease lease(*this);
    Transaction tx(lease.db);
    Statement insert(lease.db,
                     "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (digest) DO NOTHING RETURNING id");
    insert.Bind(1, s.name);
    insert.Bind(2, s.score);
    insert.Bind(3, s.verified ? 1 : 0);
    insert.Bind(4, s.submitted_us);
    if (s.digest.empty()) {
      insert.BindNull(5), insert.BindNull(6), insert.BindNull(7);
    } else {
      insert.Bind(5, s.digest), insert.Bind(6, s.frames), insert.Bind(7, s.rules);
    }
    if (!insert.Step()) return std::nullopt;  // the same game is already on the board
    Placed placed;
    placed.id = insert.Int(0);
    while (insert.Step()) {
    }
    placed.place = QueryPlace(lease.db, placed.id).value_or(0);
    tx.Commit();
    return placed;
  }

  std::vector<Entry> Top(std::int64_t limit) override {
    Lease lease(*this);
    Statement q(lease.db,
                "SELECT id, name, score, verified, submitted FROM entries "
                "ORDER BY score DESC, submitted ASC, id ASC LIMIT ?1");
    q.Bind(1, limit);
    std::vector<Entry> entries;
    while (q.Step()) {
      entries.push_back(
          Entry{q.Int(0), q.Text(1), static_cast<std::int32_t>(q.Int(2)), q.Int(3) != 0, q.Int(4)});
    }
    return entries;
  }

  std::optional<std::int64_t> PlaceOf(std::int64_t id) override {
    Lease lease(*this);
    return QueryPlace(lease.db, id);
  }

 private:
  // A connection of the pool for the length of one call.
  struct Lease {
    explicit Lease(SqliteStore& store) : store(store) {
      {
        std::lock_guard lock(store.mutex_);
        if (!store.idle_.empty()) {
          db = store.idle_.back();
          store.idle_.pop_back();
        }
      }
      if (db == nullptr) db = store.Connect();
    }
    ~Lease() {
      std::lock_guard lock(store.mutex_);
      store.idle_.push_back(db);
    }
    SqliteStore& store;
    sqlite3* db = nullptr;
  };

  sqlite3* Connect() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file_.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = "sqlite: " + file_ + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
      sqlite3_close(db);
      throw StoreError(message);
    }
    try {
      sqlite3_busy_timeout(db, 10000);
      Statement wal(db, "PRAGMA journal_mode=WAL");
      if (!wal.Step() || wal.Text(0) != "wal")
        throw StoreError("sqlite: " + file_ + ": cannot use a write-ahead log");
      // Every commit reaches the disk before the client hears 201.
      Exec(db, "PRAGMA synchronous=FULL");
    } catch (...) {
      sqlite3_close(db);
      throw;
    }
    return db;
  }

  static void Migrate(sqlite3* db) {
    Transaction tx(db);
    Exec(db, "CREATE TABLE IF NOT EXISTS ranking_schema (version INTEGER NOT NULL)");
    std::int64_t version = 0;
    {
      Statement q(db, "SELECT MAX(version) FROM ranking_schema");
      if (q.Step()) version = q.Int(0);
    }
    if (version > kSchemaVersion) {
      throw StoreError("database schema version " + std::to_string(version) +
                       " is newer than this server's (" + std::to_string(kSchemaVersion) + ")");
    }
    if (version < 1) {
      Exec(db,
           "CREATE TABLE entries ("
           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " name TEXT NOT NULL,"
           " score INTEGER NOT NULL CHECK (score >= 0),"
           " verified INTEGER NOT NULL,"
           " submitted BIGINT NOT NULL,"
           " digest TEXT UNIQUE,"
           " frames BIGINT,"
           " rules TEXT)");
      Exec(db, "CREATE INDEX entries_board ON entries (score DESC, submitted, id)");
      Exec(db, "DELETE FROM ranking_schema");
      Exec(db, "INSERT INTO ranking_schema (version) VALUES (1)");
    }
    tx.Commit();
  }

  std::string file_;
  std::mutex mutex_;
  std::vector<sqlite3*> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& file) {
  return std::make_unique<SqliteStore>(file);
}

}  // namespace potamop::ranking
