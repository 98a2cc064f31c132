#include "ranking/board_sql.h"

namespace potamop::ranking {

namespace {

// One more at each level, unless the game (?2, NULL for a typed score) is
// on the board already; a row for each count raised. The exact score's new
// count is the rank among its equals of the entry that goes in next.
constexpr const char* kCountSql =
    "INSERT INTO board_counts (level, bucket, n)"
    " SELECT l.column1, CAST(?1 AS BIGINT) >> l.column2, 1 FROM (VALUES (0, 24), (1, 16), (2, 8), (3, 0)) AS "
    "l"
    " WHERE NOT EXISTS (SELECT 1 FROM entries WHERE digest = ?2)"
    " ON CONFLICT (level, bucket) DO UPDATE SET n = board_counts.n + 1 RETURNING level";

// The place of the entry `e`: its rank among equal scores plus the entries
// of better scores, summed from the counts level by level (the better
// buckets of score >> 24, then those within its own bucket at >> 16, >> 8
// and exact).
std::string PlaceOf(const std::string& e) {
  return "CAST(" + e + ".tie" +
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 0 AND bucket > (" + e +
         ".score >> 24))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 1"
         " AND bucket > (" +
         e + ".score >> 16) AND bucket <= ((" + e +
         ".score >> 16) | 255))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 2"
         " AND bucket > (" +
         e + ".score >> 8) AND bucket <= ((" + e +
         ".score >> 8) | 255))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 3"
         " AND bucket > " +
         e + ".score AND bucket <= (" + e + ".score | 255)) AS BIGINT)";
}

const std::string& PlaceSql() {
  static const std::string sql = "SELECT " + PlaceOf("e") + " FROM entries e WHERE e.id = ?1";
  return sql;
}

// Never dated before the latest entry of the same score, so that it comes
// after every one of them; its rank among equals is the count just raised;
// its id and place come back. A game on the board already goes in nowhere.
const std::string& InsertSql() {
  static const std::string sql =
      "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, record, tie)"
      " VALUES (?1, ?2, ?3, (SELECT CASE WHEN MAX(submitted) > CAST(?4 AS BIGINT) THEN MAX(submitted)"
      " ELSE CAST(?4 AS BIGINT) END FROM entries WHERE score = ?2), ?5, ?6, ?7, ?8,"
      " (SELECT n FROM board_counts WHERE level = 3 AND bucket = ?2))"
      " ON CONFLICT (digest) DO NOTHING RETURNING id, " +
      PlaceOf("entries");
  return sql;
}

// One entry with its place; whether its record is kept, without its bytes.
const std::string& FindSql() {
  static const std::string sql = "SELECT e.id, e.name, e.score, e.verified, e.submitted, " + PlaceOf("e") +
                                 ", e.digest, e.frames, e.rules, CASE WHEN e.record IS NULL THEN 0 ELSE 1 END"
                                 " FROM entries e WHERE e.id = ?1";
  return sql;
}

constexpr const char* kTopSql =
    "SELECT id, name, score, verified, submitted FROM entries"
    " ORDER BY score DESC, submitted ASC, id ASC LIMIT ?1";

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

// A transaction that writes, rolled back unless committed.
class WriteTransaction {
 public:
  WriteTransaction(SqlConnection& connection, const SqlDialect& dialect) : connection_(connection) {
    connection_.Exec(dialect.begin_write);
  }
  ~WriteTransaction() {
    if (!open_) return;
    try {
      connection_.Exec("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is closed rather than pooled: it is not healthy.
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit() {
    connection_.Exec("COMMIT");
    open_ = false;
  }

 private:
  SqlConnection& connection_;
  bool open_ = true;
};

}  // namespace

void MigrateBoard(SqlConnection& c, const SqlDialect& d) {
  WriteTransaction tx(c, d);
  if (*d.migration_lock != '\0') c.Exec(d.migration_lock);
  c.Exec("CREATE TABLE IF NOT EXISTS ranking_schema (version INTEGER NOT NULL)");
  std::int64_t version = 0;
  {
    Query q(c, "SELECT COALESCE(MAX(version), 0) FROM ranking_schema");
    if (q->Step()) version = q->Int(0);
  }
  if (version > kSchemaVersion) {
    throw StoreError("database schema version " + std::to_string(version) + " is newer than this server's (" +
                     std::to_string(kSchemaVersion) + ")");
  }
  if (version < 1) {
    c.Exec(Cat({"CREATE TABLE entries (id ", d.id_column,
                ", name TEXT NOT NULL, score INTEGER NOT NULL CHECK (score >= 0), verified ", d.boolean,
                " NOT NULL, submitted BIGINT NOT NULL, digest TEXT UNIQUE, frames BIGINT, rules TEXT)"}));
    c.Exec("CREATE INDEX entries_board ON entries (score DESC, submitted, id)");
  }
  if (version < 2) {
    // The counts and the ranks among equals, from the entries already on
    // the board: every one keeps its place.
    c.Exec("ALTER TABLE entries ADD COLUMN tie BIGINT NOT NULL DEFAULT 0");
    c.Exec(
        "UPDATE entries SET tie = r.tie FROM (SELECT id, ROW_NUMBER() OVER"
        " (PARTITION BY score ORDER BY submitted, id) AS tie FROM entries) AS r WHERE entries.id = r.id");
    c.Exec(
        Cat({"CREATE TABLE board_counts (level INTEGER NOT NULL, bucket BIGINT NOT NULL,"
             " n BIGINT NOT NULL, PRIMARY KEY (level, bucket))",
             d.counts_options}));
    c.Exec(
        "INSERT INTO board_counts (level, bucket, n)"
        " SELECT 0, score >> 24, COUNT(*) FROM entries GROUP BY score >> 24"
        " UNION ALL SELECT 1, score >> 16, COUNT(*) FROM entries GROUP BY score >> 16"
        " UNION ALL SELECT 2, score >> 8, COUNT(*) FROM entries GROUP BY score >> 8"
        " UNION ALL SELECT 3, score, COUNT(*) FROM entries GROUP BY score");
  }
  if (version < 3) {
    c.Exec(
        Cat({"CREATE ", d.unlogged, "TABLE recent_submissions (client TEXT NOT NULL, at BIGINT NOT NULL)"}));
    c.Exec("CREATE INDEX recent_submissions_client ON recent_submissions (client, at)");
    c.Exec("CREATE INDEX recent_submissions_at ON recent_submissions (at)");
  }
  if (version < 4) {
    // Entries proven before have no record: their pages show no still.
    c.Exec(Cat({"ALTER TABLE entries ADD COLUMN record ", d.bytes}));
  }
  if (version < kSchemaVersion) {
    c.Exec("DELETE FROM ranking_schema");
    Query set(c, "INSERT INTO ranking_schema (version) VALUES (?1)");
    set->Bind(1, std::int64_t{kSchemaVersion});
    set->Step();
  }
  tx.Commit();
}

void EnterOnBoard(std::vector<SqlCall>& calls, const Submission& s) {
  const bool proven = !s.digest.empty();
  const SqlValue digest = proven ? SqlValue(s.digest) : SqlValue(nullptr);
  calls.push_back(SqlCall{kCountSql, {std::int64_t{s.score}, digest}, 1, {}});
  calls.push_back(SqlCall{
      InsertSql(),
      {s.name, std::int64_t{s.score}, std::int64_t{s.verified ? 1 : 0}, s.submitted_us, digest,
       proven ? SqlValue(s.frames) : SqlValue(nullptr), proven ? SqlValue(s.rules) : SqlValue(nullptr),
       proven && !s.record.empty() ? SqlValue(SqlBytes{s.record}) : SqlValue(nullptr)},
      2,
      {}});
}

std::optional<Placed> EnteredOnBoard(const SqlCall* calls) {
  const bool counted = !calls[0].rows.empty();
  const bool entered = !calls[1].rows.empty();
  // Both statements ask whether the game is on the board; under the
  // board's lock they agree. Were they to disagree, the transaction must
  // not be committed: the counts would be wrong from then on.
  if (counted != entered) throw StoreError("the board changed between two statements of one entry");
  if (!entered) return std::nullopt;
  return Placed{calls[1].rows[0][0], calls[1].rows[0][1]};
}

std::optional<std::int64_t> PlaceOnBoard(SqlConnection& c, std::int64_t id) {
  Query q(c, PlaceSql());
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  return q->Int(0);
}

std::vector<Entry> TopOfBoard(SqlConnection& c, std::int64_t limit) {
  Query q(c, kTopSql);
  q->Bind(1, limit);
  std::vector<Entry> entries;
  while (q->Step()) {
    entries.push_back(
        Entry{q->Int(0), q->Text(1), static_cast<std::int32_t>(q->Int(2)), q->Bool(3), q->Int(4)});
  }
  return entries;
}

std::optional<EntryDetail> FindOnBoard(SqlConnection& c, std::int64_t id) {
  Query q(c, FindSql());
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  EntryDetail d;
  d.entry = Entry{q->Int(0), q->Text(1), static_cast<std::int32_t>(q->Int(2)), q->Bool(3), q->Int(4)};
  d.place = q->Int(5);
  d.digest = q->Text(6);
  d.frames = q->Int(7);
  d.rules = q->Text(8);
  d.has_record = q->Int(9) != 0;
  return d;
}

std::optional<std::string> RecordOnBoard(SqlConnection& c, std::int64_t id) {
  Query q(c, "SELECT record FROM entries WHERE id = ?1 AND record IS NOT NULL");
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  return q->Bytes(0);
}

bool DigestOnBoard(SqlConnection& c, const std::string& digest) {
  Query q(c, "SELECT 1 FROM entries WHERE digest = ?1");
  q->Bind(1, digest);
  return q->Step();
}

void CountRecent(std::vector<SqlCall>& calls, const std::string& client, std::int64_t now_us,
                 std::int64_t since_us, std::int64_t most) {
  calls.push_back(SqlCall{
      "INSERT INTO recent_submissions (client, at) SELECT ?1, ?2"
      " WHERE (SELECT COUNT(*) FROM recent_submissions WHERE client = ?1 AND at > ?3) < ?4 RETURNING 1",
      {client, now_us, since_us, most},
      0,
      {}});
}

bool CountedRecent(const SqlCall& call) { return !call.rows.empty(); }

void ForgetRecent(std::vector<SqlCall>& calls, std::int64_t since_us) {
  calls.push_back(SqlCall{"DELETE FROM recent_submissions WHERE at <= ?1", {since_us}, 0, {}});
}

}  // namespace potamop::ranking
