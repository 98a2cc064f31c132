// The board in PostgreSQL, for several servers behind a proxy on one
// database. Each request thread takes a connection of its own from a small
// pool; a connection that failed is dropped and a fresh one opened next time.
#include <libpq-fe.h>

#include <array>
#include <mutex>
#include <vector>

#include "ranking/store.h"

namespace potamop::ranking {

namespace {

// Any number 0..2^31 will do; all servers on one database agree on it.
constexpr const char* kMigrationLock = "726305";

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
    Lease lease(*this);
    const std::string score = std::to_string(s.score);
    const std::string submitted = std::to_string(s.submitted_us);
    const std::string frames = std::to_string(s.frames);
    const bool proven = !s.digest.empty();
    const std::array<const char*, 7> params = {s.name.c_str(),
                                               score.c_str(),
                                               s.verified ? "true" : "false",
                                               submitted.c_str(),
                                               proven ? s.digest.c_str() : nullptr,
                                               proven ? frames.c_str() : nullptr,
                                               proven ? s.rules.c_str() : nullptr};
    // One statement, committed on its own: durable once it returns.
    Result r = Run(lease.conn,
                   "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (digest) DO NOTHING RETURNING id",
                   params.size(), params.data());
    if (r.Rows() == 0) return std::nullopt;  // the same game is already on the board
    Placed placed;
    placed.id = r.Int(0, 0);
    placed.place = QueryPlace(lease, placed.id).value_or(0);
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
    return QueryPlace(lease, id);
  }

 private:
  struct Lease {
    explicit Lease(PostgresStore& store) : store(store) {
      {
        std::lock_guard lock(store.mutex_);
        if (!store.idle_.empty()) {
          conn = store.idle_.back();
          store.idle_.pop_back();
        }
      }
      if (conn == nullptr) conn = store.Connect();
    }
    ~Lease() {
      if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PQfinish(conn);
        return;
      }
      std::lock_guard lock(store.mutex_);
      store.idle_.push_back(conn);
    }
    PostgresStore& store;
    PGconn* conn = nullptr;
  };

  static std::optional<std::int64_t> QueryPlace(Lease& lease, std::int64_t id) {
    const std::string text = std::to_string(id);
    const char* params[] = {text.c_str()};
    Result r = Run(lease.conn,
                   "SELECT (SELECT COUNT(*) FROM entries o WHERE o.score > e.score OR (o.score = e.score AND "
                   "(o.submitted < e.submitted OR (o.submitted = e.submitted AND o.id < e.id)))) + 1 "
                   "FROM entries e WHERE e.id = $1",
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
        Run(conn, "DELETE FROM ranking_schema");
        Run(conn, "INSERT INTO ranking_schema (version) VALUES (1)");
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
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

}  // namespace potamop::ranking
