// The board in PostgreSQL, for several servers behind a proxy on one
// database. Each request thread takes a connection of its own from a small
// pool; a connection that failed is dropped and a fresh one opened next time.
// The board's counts and ranks among equals are described in store.h.
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include "ranking/store.h"

namespace potamop::ranking {

namespace {

// Any number 0..2^31 will do; all servers on one database agree on it.
constexpr const char* kMigrationLock = "726305";
// The first key of the locks that take one client's submissions in turn.
constexpr const char* kPaceLock = "726306";

std::string OneLine(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  for (char& c : message) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return message;
}

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int Rows() const { return PQntuples(r_); }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
  }
  std::int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }
  bool IsNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }

 private:
  PGresult* r_;
};

// Runs one statement with bound text parameters (nullptr: NULL); throws
// StoreError when it fails.
Result Run(PGconn* conn, const char* sql, std::size_t n = 0, const char* const* params = nullptr) {
  PGresult* r = PQexecParams(conn, sql, static_cast<int>(n), nullptr, params, nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    std::string message = "postgresql: " + OneLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
    PQclear(r);
    throw StoreError(message);
  }
  return Result(r);
}

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {
    PGconn* conn = Connect();
    try {
      Migrate(conn);
    } catch (...) {
      PQfinish(conn);
      throw;
    }
    idle_.push_back(conn);
  }
  ~PostgresStore() override {
    for (PGconn* conn : idle_) PQfinish(conn);
  }

  std::optional<Placed> Add(const Submission& s) override {
    Lease lease(*this, Lease::kWriting);
    PGconn* conn = lease.conn;
    const std::string score = std::to_string(s.score);
    const char* score_param[] = {score.c_str()};
    Run(conn, "BEGIN");
    // One more at each level, locked in the order of the levels by every
    // server alike; the exact score's row, held until the commit, puts the
    // entries of one score in a line, and its new count is this entry's rank
    // among its equals.
    Result counts =
        Run(conn,
            "INSERT INTO board_counts (level, bucket, n) VALUES"
            " (0, $1::bigint >> 24, 1), (1, $1::bigint >> 16, 1), (2, $1::bigint >> 8, 1),"
            " (3, $1::bigint, 1)"
            " ON CONFLICT (level, bucket) DO UPDATE SET n = board_counts.n + 1 RETURNING level, n",
            1, score_param);
    std::int64_t tie = 0;
    for (int i = 0; i < counts.Rows(); ++i) {
      if (counts.Int(i, 0) == 3) tie = counts.Int(i, 1);
    }
    // Never before the latest entry of the same score, so it comes after
    // every one of them (its id, drawn after that lock, is larger too).
    std::int64_t submitted_us = s.submitted_us;
    {
      Result latest = Run(conn,
                          "SELECT submitted FROM entries WHERE score = $1 "
                          "ORDER BY submitted DESC, id DESC LIMIT 1",
                          1, score_param);
      if (latest.Rows() > 0) submitted_us = std::max(submitted_us, latest.Int(0, 0));
    }
    const std::string submitted = std::to_string(submitted_us);
    const std::string frames = std::to_string(s.frames);
    const std::string tie_text = std::to_string(tie);
    const bool proven = !s.digest.empty();
    const std::array<const char*, 8> params = {s.name.c_str(),
                                               score.c_str(),
                                               s.verified ? "true" : "false",
                                               submitted.c_str(),
                                               proven ? s.digest.c_str() : nullptr,
                                               proven ? frames.c_str() : nullptr,
                                               proven ? s.rules.c_str() : nullptr,
                                               tie_text.c_str()};
    Result r = Run(conn,
                   "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, tie) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (digest) DO NOTHING RETURNING id",
                   params.size(), params.data());
    if (r.Rows() == 0) {  // the same game is already on the board
      Run(conn, "ROLLBACK");
      return std::nullopt;
    }
    Placed placed;
    placed.id = r.Int(0, 0);
    placed.place = QueryPlace(conn, placed.id).value_or(0);
    Run(conn, "COMMIT");  // durable once it returns
    return placed;
  }

  std::vector<Entry> Top(std::int64_t limit) override {
    Lease lease(*this);
    const std::string text = std::to_string(limit);
    const char* params[] = {text.c_str()};
    Result r = Run(lease.conn,
                   "SELECT id, name, score, verified, submitted FROM entries "
                   "ORDER BY score DESC, submitted ASC, id ASC LIMIT $1",
                   1, params);
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
      entries.push_back(Entry{r.Int(i, 0), r.Text(i, 1), static_cast<std::int32_t>(r.Int(i, 2)),
                              r.Text(i, 3) == "t", r.Int(i, 4)});
    }
    return entries;
  }

  std::optional<std::int64_t> PlaceOf(std::int64_t id) override {
    Lease lease(*this);
    return QueryPlace(lease.conn, id);
  }

  bool HasDigest(const std::string& digest) override {
    if (digest.empty()) return false;  // typed entries have none
    Lease lease(*this);
    const char* params[] = {digest.c_str()};
    return Run(lease.conn, "SELECT 1 FROM entries WHERE digest = $1", 1, params).Rows() > 0;
  }

  bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                       std::int64_t most) override {
    Lease lease(*this, Lease::kWriting);
    PGconn* conn = lease.conn;
    const std::string since = std::to_string(now_us - window_us);
    const std::string now = std::to_string(now_us);
    const char* client_since[] = {client.c_str(), since.c_str()};
    Run(conn, "BEGIN");
    // The table is unlogged and the commit does not wait for the disk: these
    // rows only pace clients, and every submission writes one.
    Run(conn, "SET LOCAL synchronous_commit = off");
    // One client's submissions are counted one at a time, whichever server
    // they reach.
    const char* lock[] = {kPaceLock, client.c_str()};
    Run(conn, "SELECT pg_advisory_xact_lock($1::integer, hashtext($2))", 2, lock);
    if (++pace_calls_ % 256 == 0) {
      const char* old[] = {since.c_str()};
      Run(conn, "DELETE FROM recent_submissions WHERE at <= $1", 1, old);
    }
    const bool allowed =
        Run(conn, "SELECT COUNT(*) FROM recent_submissions WHERE client = $1 AND at > $2", 2, client_since)
            .Int(0, 0) < most;
    if (allowed) {
      const char* add[] = {client.c_str(), now.c_str()};
      Run(conn, "INSERT INTO recent_submissions (client, at) VALUES ($1, $2)", 2, add);
    }
    Run(conn, "COMMIT");
    return allowed;
  }

 private:
  // A connection of the pool for the length of one call. One that a
  // statement failed on is closed rather than pooled (it may be broken, in a
  // transaction, or opened read-only), and a fresh one is opened next time.
  struct Lease {
    enum Use { kReading, kWriting };
    explicit Lease(PostgresStore& store, Use use = kReading)
        : store(store), exceptions(std::uncaught_exceptions()) {
      std::vector<PGconn*> stale;
      {
        std::lock_guard lock(store.mutex_);
        while (conn == nullptr && !store.idle_.empty()) {
          conn = store.idle_.back();
          store.idle_.pop_back();
          // Opened while the database was read-only: it stays so whatever
          // the database says now, so it may only read.
          if (use == kWriting && ReadOnlySession(conn)) {
            stale.push_back(conn);
            conn = nullptr;
          }
        }
      }
      for (PGconn* c : stale) PQfinish(c);
      if (conn == nullptr) conn = store.Connect();
    }
    ~Lease() {
      if (std::uncaught_exceptions() > exceptions || PQstatus(conn) != CONNECTION_OK ||
          PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PQfinish(conn);
        return;
      }
      std::lock_guard lock(store.mutex_);
      store.idle_.push_back(conn);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PostgresStore& store;
    const int exceptions;
    PGconn* conn = nullptr;
  };

  // The server reports both settings to the client as the session starts
  // (and in_hot_standby again when a standby is promoted).
  static bool ReadOnlySession(PGconn* conn) {
    for (const char* name : {"default_transaction_read_only", "in_hot_standby"}) {
      const char* value = PQparameterStatus(conn, name);
      if (value != nullptr && std::string_view(value) == "on") return true;
    }
    return false;
  }

  // An entry's place: its rank among equal scores plus the entries of better
  // scores, summed from the counts level by level (the better buckets of
  // score >> 24, then those within its own bucket at >> 16, >> 8 and exact).
  static std::optional<std::int64_t> QueryPlace(PGconn* conn, std::int64_t id) {
    const std::string text = std::to_string(id);
    const char* params[] = {text.c_str()};
    Result r = Run(conn,
                   "SELECT (e.tie"
                   " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 0"
                   "    AND bucket > (e.score >> 24))"
                   " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 1"
                   "    AND bucket > (e.score >> 16) AND bucket <= ((e.score >> 16) | 255))"
                   " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 2"
                   "    AND bucket > (e.score >> 8) AND bucket <= ((e.score >> 8) | 255))"
                   " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 3"
                   "    AND bucket > e.score AND bucket <= (e.score | 255)))::bigint"
                   " FROM entries e WHERE e.id = $1",
                   1, params);
    if (r.Rows() == 0) return std::nullopt;
    return r.Int(0, 0);
  }

  PGconn* Connect() {
    // A database that does not answer is given up on after 10 s; settings in
    // the URL itself come later and win.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "potamop-ranking", url_.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
      std::string message = "postgresql: " + OneLine(conn ? PQerrorMessage(conn) : "out of memory");
      PQfinish(conn);
      throw StoreError(message);
    }
    // Notices ("already exists, skipping" at every start) are no errors.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
  }

  // Servers starting side by side take turns under an advisory lock held
  // for the migration's transaction.
  static void Migrate(PGconn* conn) {
    Run(conn, "BEGIN");
    try {
      const char* lock[] = {kMigrationLock};
      Run(conn, "SELECT pg_advisory_xact_lock($1::bigint)", 1, lock);
      Run(conn, "CREATE TABLE IF NOT EXISTS ranking_schema (version INTEGER NOT NULL)");
      Result v = Run(conn, "SELECT COALESCE(MAX(version), 0) FROM ranking_schema");
      const std::int64_t version = v.Int(0, 0);
      if (version > kSchemaVersion) {
        throw StoreError("database schema version " + std::to_string(version) +
                         " is newer than this server's (" + std::to_string(kSchemaVersion) + ")");
      }
      if (version < 1) {
        Run(conn,
            "CREATE TABLE entries ("
            " id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
            " name TEXT NOT NULL,"
            " score INTEGER NOT NULL CHECK (score >= 0),"
            " verified BOOLEAN NOT NULL,"
            " submitted BIGINT NOT NULL,"
            " digest TEXT UNIQUE,"
            " frames BIGINT,"
            " rules TEXT)");
        Run(conn, "CREATE INDEX entries_board ON entries (score DESC, submitted, id)");
      }
      if (version < 2) {
        // The counts and the ranks among equals, from the entries already
        // on the board: every one keeps its place.
        Run(conn, "ALTER TABLE entries ADD COLUMN tie BIGINT NOT NULL DEFAULT 0");
        Run(conn,
            "UPDATE entries SET tie = r.tie FROM (SELECT id, row_number() OVER "
            "(PARTITION BY score ORDER BY submitted, id) AS tie FROM entries) AS r WHERE entries.id = r.id");
        Run(conn,
            "CREATE TABLE board_counts (level INTEGER NOT NULL, bucket BIGINT NOT NULL,"
            " n BIGINT NOT NULL, PRIMARY KEY (level, bucket))");
        Run(conn,
            "INSERT INTO board_counts (level, bucket, n)"
            " SELECT 0, score >> 24, COUNT(*) FROM entries GROUP BY score >> 24"
            " UNION ALL SELECT 1, score >> 16, COUNT(*) FROM entries GROUP BY score >> 16"
            " UNION ALL SELECT 2, score >> 8, COUNT(*) FROM entries GROUP BY score >> 8"
            " UNION ALL SELECT 3, score, COUNT(*) FROM entries GROUP BY score");
      }
      if (version < 3) {
        Run(conn, "CREATE UNLOGGED TABLE recent_submissions (client TEXT NOT NULL, at BIGINT NOT NULL)");
        Run(conn, "CREATE INDEX recent_submissions_client ON recent_submissions (client, at)");
        Run(conn, "CREATE INDEX recent_submissions_at ON recent_submissions (at)");
      }
      if (version < kSchemaVersion) {
        const std::string text = std::to_string(kSchemaVersion);
        const char* params[] = {text.c_str()};
        Run(conn, "DELETE FROM ranking_schema");
        Run(conn, "INSERT INTO ranking_schema (version) VALUES ($1)", 1, params);
      }
      Run(conn, "COMMIT");
    } catch (...) {
      PQclear(PQexec(conn, "ROLLBACK"));
      throw;
    }
  }

  std::string url_;
  std::mutex mutex_;
  std::vector<PGconn*> idle_;
  std::atomic<std::uint64_t> pace_calls_{0};
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

}  // namespace potamop::ranking
