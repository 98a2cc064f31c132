// The board in one SQLite file: write-ahead log with synchronous commits, so
// an entry that was answered 201 survives the process being killed. Each
// request thread takes a connection of its own from a small pool.
#include <sqlite3.h>

#include <algorithm>
#include <exception>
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

// An entry's place: its rank among equal scores plus the entries of better
// scores, summed from the counts level by level (the better buckets of score
// >> 24, then those within its own bucket at >> 16, >> 8 and exact).
constexpr const char* kPlaceSql =
    "SELECT e.tie"
    " + (SELECT IFNULL(SUM(n), 0) FROM board_counts WHERE level = 0 AND bucket > (e.score >> 24))"
    " + (SELECT IFNULL(SUM(n), 0) FROM board_counts WHERE level = 1"
    "    AND bucket > (e.score >> 16) AND bucket <= ((e.score >> 16) | 255))"
    " + (SELECT IFNULL(SUM(n), 0) FROM board_counts WHERE level = 2"
    "    AND bucket > (e.score >> 8) AND bucket <= ((e.score >> 8) | 255))"
    " + (SELECT IFNULL(SUM(n), 0) FROM board_counts WHERE level = 3"
    "    AND bucket > e.score AND bucket <= (e.score | 255))"
    " FROM entries e WHERE e.id = ?1";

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
    if (pace_db_ != nullptr) sqlite3_close(pace_db_);
  }

  std::optional<Placed> Add(const Submission& s) override {
    Lease lease(*this);
    Transaction tx(lease.db);
    // One more at each level; the exact score's new count is this entry's
    // rank among its equals.
    std::int64_t tie = 0;
    {
      Statement count(lease.db,
                      "INSERT INTO board_counts (level, bucket, n) VALUES"
                      " (0, ?1 >> 24, 1), (1, ?1 >> 16, 1), (2, ?1 >> 8, 1), (3, ?1, 1)"
                      " ON CONFLICT (level, bucket) DO UPDATE SET n = n + 1 RETURNING level, n");
      count.Bind(1, s.score);
      while (count.Step()) {
        if (count.Int(0) == 3) tie = count.Int(1);
      }
    }
    // Never before the latest entry of the same score, so it comes after
    // every one of them.
    std::int64_t submitted = s.submitted_us;
    {
      Statement latest(lease.db,
                       "SELECT submitted FROM entries WHERE score = ?1 "
                       "ORDER BY submitted DESC, id DESC LIMIT 1");
      latest.Bind(1, s.score);
      if (latest.Step()) submitted = std::max(submitted, latest.Int(0));
    }
    Statement insert(lease.db,
                     "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, tie) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (digest) DO NOTHING RETURNING id");
    insert.Bind(1, s.name);
    insert.Bind(2, s.score);
    insert.Bind(3, s.verified ? 1 : 0);
    insert.Bind(4, submitted);
    if (s.digest.empty()) {
      insert.BindNull(5), insert.BindNull(6), insert.BindNull(7);
    } else {
      insert.Bind(5, s.digest), insert.Bind(6, s.frames), insert.Bind(7, s.rules);
    }
    insert.Bind(8, tie);
    // The same game already on the board: the counts are rolled back.
    if (!insert.Step()) return std::nullopt;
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

  bool HasDigest(const std::string& digest) override {
    if (digest.empty()) return false;  // typed entries have none
    Lease lease(*this);
    Statement q(lease.db, "SELECT 1 FROM entries WHERE digest = ?1");
    q.Bind(1, digest);
    return q.Step();
  }

  bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                       std::int64_t most) override {
    // A connection of its own that does not wait for the disk: these rows
    // only pace clients, and every submission writes one, taken or not.
    std::lock_guard lock(pace_mutex_);
    if (pace_db_ == nullptr) {
      pace_db_ = Connect();
      Exec(pace_db_, "PRAGMA synchronous=OFF");
    }
    try {
      Transaction tx(pace_db_);
      const std::int64_t since = now_us - window_us;
      // Now and then the rows of every client that has been quiet for a
      // whole window go, so the table stays as small as the last minute.
      if (++pace_calls_ % 256 == 0) {
        Statement old(pace_db_, "DELETE FROM recent_submissions WHERE at <= ?1");
        old.Bind(1, since);
        old.Step();
      }
      Statement count(pace_db_, "SELECT COUNT(*) FROM recent_submissions WHERE client = ?1 AND at > ?2");
      count.Bind(1, client);
      count.Bind(2, since);
      const bool allowed = count.Step() && count.Int(0) < most;
      if (allowed) {
        Statement add(pace_db_, "INSERT INTO recent_submissions (client, at) VALUES (?1, ?2)");
        add.Bind(1, client);
        add.Bind(2, now_us);
        add.Step();
      }
      tx.Commit();
      return allowed;
    } catch (const StoreError&) {
      sqlite3_close_v2(pace_db_);  // opened afresh next time
      pace_db_ = nullptr;
      throw;
    }
  }

 private:
  // A connection of the pool for the length of one call. One that a
  // statement failed on is closed rather than pooled: whatever went wrong
  // with it is not handed to the next request.
  struct Lease {
    explicit Lease(SqliteStore& store) : store(store), exceptions(std::uncaught_exceptions()) {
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
      if (std::uncaught_exceptions() > exceptions) {
        sqlite3_close_v2(db);
        return;
      }
      std::lock_guard lock(store.mutex_);
      store.idle_.push_back(db);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqliteStore& store;
    const int exceptions;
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
      // A file we may not write is opened read-only without a word; every
      // submission on it would fail, so it is refused here instead.
      if (sqlite3_db_readonly(db, "main") != 0)
        throw StoreError("sqlite: " + file_ + ": the database is read-only");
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
    }
    if (version < 2) {
      // The counts and the ranks among equals, from the entries already on
      // the board: every one keeps its place.
      Exec(db, "ALTER TABLE entries ADD COLUMN tie INTEGER NOT NULL DEFAULT 0");
      Exec(db,
           "UPDATE entries SET tie = r.tie FROM (SELECT id, ROW_NUMBER() OVER "
           "(PARTITION BY score ORDER BY submitted, id) AS tie FROM entries) AS r WHERE entries.id = r.id");
      Exec(db,
           "CREATE TABLE board_counts (level INTEGER NOT NULL, bucket INTEGER NOT NULL,"
           " n INTEGER NOT NULL, PRIMARY KEY (level, bucket)) WITHOUT ROWID");
      Exec(db,
           "INSERT INTO board_counts (level, bucket, n)"
           " SELECT 0, score >> 24, COUNT(*) FROM entries GROUP BY score >> 24"
           " UNION ALL SELECT 1, score >> 16, COUNT(*) FROM entries GROUP BY score >> 16"
           " UNION ALL SELECT 2, score >> 8, COUNT(*) FROM entries GROUP BY score >> 8"
           " UNION ALL SELECT 3, score, COUNT(*) FROM entries GROUP BY score");
    }
    if (version < 3) {
      Exec(db, "CREATE TABLE recent_submissions (client TEXT NOT NULL, at BIGINT NOT NULL)");
      Exec(db, "CREATE INDEX recent_submissions_client ON recent_submissions (client, at)");
      Exec(db, "CREATE INDEX recent_submissions_at ON recent_submissions (at)");
    }
    if (version < kSchemaVersion) {
      Exec(db, "DELETE FROM ranking_schema");
      Statement set(db, "INSERT INTO ranking_schema (version) VALUES (?1)");
      set.Bind(1, kSchemaVersion);
      set.Step();
    }
    tx.Commit();
  }

  std::string file_;
  std::mutex mutex_;
  std::vector<sqlite3*> idle_;
  std::mutex pace_mutex_;
  sqlite3* pace_db_ = nullptr;
  std::uint64_t pace_calls_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& file) {
  return std::make_unique<SqliteStore>(file);
}

}  // namespace potamop::ranking
