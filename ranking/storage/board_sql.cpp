#include "ranking/storage/board_sql.h"

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "base/hex.h"
#include "base/utf8.h"
#include "records/format.h"
#include "records/sha256.h"
#include "records/verify.h"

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
      "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, record, sent, "
      "start_seed, tie)"
      " VALUES (?1, ?2, ?3, (SELECT CASE WHEN MAX(submitted) > CAST(?4 AS BIGINT) THEN MAX(submitted)"
      " ELSE CAST(?4 AS BIGINT) END FROM entries WHERE score = ?2), ?5, ?6, ?7, ?8, ?9, ?10,"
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

// Above every score: the first page of a board starts below it.
constexpr std::int64_t kAboveEveryScore = std::int64_t{1} << 31;

// A page of the whole board after the entry (?1 score, ?2 time, ?3 id): the
// rest of its score, then the scores below, each straight from the board's
// index; ?4 rows at most. The first row's place is summed from the counts as
// PlaceOf does and the rest follow it, all in one statement and so one view
// of the board.
const std::string& AllTimeSql() {
  static const std::string sql =
      "WITH page AS ("
      "SELECT * FROM (SELECT id, name, score, verified, submitted, tie FROM entries"
      " WHERE score = CAST(?1 AS BIGINT) AND (submitted > ?2 OR (submitted = ?2 AND id > ?3))"
      " ORDER BY submitted, id LIMIT ?4) AS same_score"
      " UNION ALL "
      "SELECT * FROM (SELECT id, name, score, verified, submitted, tie FROM entries"
      " WHERE score < CAST(?1 AS BIGINT) ORDER BY score DESC, submitted, id LIMIT ?4) AS lower_scores)"
      " SELECT p.id, p.name, p.score, p.verified, p.submitted, (SELECT " +
      PlaceOf("f") +
      " FROM (SELECT score, tie FROM page ORDER BY score DESC, submitted, id LIMIT 1) AS f)"
      " - 1 + ROW_NUMBER() OVER (ORDER BY p.score DESC, p.submitted, p.id)"
      " FROM page p ORDER BY p.score DESC, p.submitted, p.id LIMIT ?4";
  return sql;
}

// A page of a period's board after the same kind of entry, the period
// starting at ?5: the period's entries are few beside the board's, so they
// are read from the index by time and the best of them sorted (the "+"s keep
// the board's own index, which would walk the whole board for a day's best,
// out of it); then only the page's rows are read whole.
constexpr const char* kPeriodSql =
    "SELECT e.id, e.name, e.score, e.verified, e.submitted, 0 FROM entries e WHERE e.id IN ("
    "SELECT id FROM entries WHERE submitted >= ?5 AND (+score < CAST(?1 AS BIGINT)"
    " OR (+score = CAST(?1 AS BIGINT) AND (submitted > ?2 OR (submitted = ?2 AND id > ?3))))"
    " ORDER BY +score DESC, submitted, id LIMIT ?4)"
    " ORDER BY e.score DESC, e.submitted, e.id";

// An entry and its place on the whole board, as the pages list them.
std::string ListedColumns(const std::string& e) {
  return e + ".id, " + e + ".name, " + e + ".score, " + e + ".verified, " + e + ".submitted, " + PlaceOf(e);
}

PlacedEntry ReadListed(Query& q) {
  return PlacedEntry{
      Entry{q->Int(0), q->Text(1), static_cast<std::int32_t>(q->Int(2)), q->Bool(3), q->Int(4)}, q->Int(5)};
}

// The code points of UTF-8 text; nullopt when it is not UTF-8 (overlong
// forms and surrogates included).
std::optional<std::vector<char32_t>> CodePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = base::DecodeUtf8(text, i);
    if (!c) return std::nullopt;
    points.push_back(*c);
  }
  return points;
}

// The least text after every text that begins with these code points, in
// the order of code points (UTF-8's byte order): the last one a step higher
// (past the surrogates), those at U+10FFFF dropped first. nullopt when there
// is none: all of them are U+10FFFF.
std::optional<std::string> Successor(std::vector<char32_t> points) {
  while (!points.empty() && points.back() == 0x10FFFF) points.pop_back();
  if (points.empty()) return std::nullopt;
  points.back() = points.back() == 0xD7FF ? 0xE000 : points.back() + 1;
  std::string out;
  for (const char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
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

namespace {

// Adds a column unless the table has it already.
void AddColumn(SqlConnection& c, const SqlDialect& d, const char* table, const char* column,
               const char* type) {
  {
    Query q(c, d.has_column);
    q->Bind(1, std::string_view(table));
    q->Bind(2, std::string_view(column));
    if (q->Step() && q->Int(0) != 0) return;
  }
  c.Exec(Cat({"ALTER TABLE ", table, " ADD COLUMN ", column, " ", type}));
}

}  // namespace

const std::vector<BoardTable>& BoardTables() {
  static const std::vector<BoardTable> tables = {
      {"entries", "id",
       "id:n name:t score:i verified:b submitted:i digest:t frames:i rules:t record:x tie:i sent:t "
       "start_seed:i"},
      {"board_counts", "level, bucket", "level:i bucket:i n:i"},
      {"recent_submissions", "client, at", "client:t at:i"},
      {"board_keys", "purpose", "purpose:t k:x"},
  };
  return tables;
}

void MigrateBoard(SqlConnection& c, const SqlDialect& d) {
  WriteTransaction tx(c, d);
  MigrateWithin(c, d);
  tx.Commit();
}

void MigrateWithin(SqlConnection& c, const SqlDialect& d) {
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
  if (version < 5) {
    // The boards by period and the feeds read entries by time (the id next,
    // as the feeds order them; the score for the period's best), the
    // players' pages by name and time, the proven feed its own entries.
    c.Exec("CREATE INDEX IF NOT EXISTS entries_time ON entries (submitted, id, score)");
    c.Exec(
        Cat({"CREATE INDEX IF NOT EXISTS entries_player ON entries (name", d.bytewise, ", submitted, id)"}));
    c.Exec(Cat({"CREATE INDEX IF NOT EXISTS entries_proven ON entries (submitted, id) WHERE ", d.proven}));
  }
  if (version < 6) {
    // The key that signs the board's links, one for every server of the
    // board, drawn when the board is made or brought up to this version.
    c.Exec(
        Cat({"CREATE TABLE IF NOT EXISTS board_keys (purpose TEXT PRIMARY KEY, k ", d.bytes, " NOT NULL)"}));
    std::random_device random;
    std::string key(32, '\0');
    for (char& byte : key) byte = static_cast<char>(random() & 0xff);
    Query add(c, "INSERT INTO board_keys (purpose, k) VALUES ('links', ?1) ON CONFLICT DO NOTHING");
    add->BindBytes(1, key);
    add->Step();
  }
  if (version < 7) {
    // Each proven entry keeps the hash of its record's bytes as sent (a
    // second sending of them is known before any re-run) and the generator
    // its game started from (the games that may be copies of it). Their
    // digests are worked out again as the game's digest is now taken, over
    // what play reads only; of two old entries of one game the first takes
    // it and the other keeps its old one, both keeping their places.
    AddColumn(c, d, "entries", "sent", "TEXT");
    AddColumn(c, d, "entries", "start_seed", "BIGINT");
    c.Exec("CREATE INDEX IF NOT EXISTS entries_sent ON entries (sent) WHERE sent IS NOT NULL");
    c.Exec("CREATE INDEX IF NOT EXISTS entries_start ON entries (start_seed) WHERE start_seed IS NOT NULL");
    std::vector<std::int64_t> kept;
    {
      Query q(c, "SELECT id FROM entries WHERE record IS NOT NULL ORDER BY id");
      while (q->Step()) kept.push_back(q->Int(0));
    }
    std::set<std::string> digests;
    for (const std::int64_t id : kept) {
      std::string record;
      {
        Query q(c, "SELECT record FROM entries WHERE id = ?1");
        q->Bind(1, id);
        if (q->Step()) record = q->Bytes(0);
      }
      const auto hash = records::Sha256(record);
      const records::Identity game = records::IdentifyRecord(record, records::kMaxFrames);
      const base::Result<records::Record> read = records::DecodeRecord(record, records::kMaxFrames);
      // A record the reader now refuses, or a second of one game, keeps
      // the digest it had: unique, and never the same as one taken now.
      const bool first = game.readable && digests.insert(game.digest).second;
      Query set(c, first ? "UPDATE entries SET sent = ?2, start_seed = ?3, digest = ?4 WHERE id = ?1"
                         : "UPDATE entries SET sent = ?2, start_seed = ?3 WHERE id = ?1");
      set->Bind(1, id);
      set->Bind(2, base::Hex(hash.data(), hash.size()));
      if (read) {
        set->Bind(3, std::int64_t{read->start.seed});
      } else {
        set->BindNull(3);
      }
      if (first) set->Bind(4, game.digest);
      set->Step();
    }
  }
  if (version < kSchemaVersion) {
    c.Exec("DELETE FROM ranking_schema");
    Query set(c, "INSERT INTO ranking_schema (version) VALUES (?1)");
    set->Bind(1, std::int64_t{kSchemaVersion});
    set->Step();
  }
}

void EnterOnBoard(std::vector<SqlCall>& calls, const Submission& s) {
  const bool proven = !s.digest.empty();
  const SqlValue digest = proven ? SqlValue(s.digest) : SqlValue(nullptr);
  calls.push_back(SqlCall{kCountSql, {std::int64_t{s.score}, digest}, 1, {}});
  calls.push_back(SqlCall{
      InsertSql(),
      {s.name, std::int64_t{s.score}, std::int64_t{s.verified ? 1 : 0}, s.submitted_us, digest,
       proven ? SqlValue(s.frames) : SqlValue(nullptr), proven ? SqlValue(s.rules) : SqlValue(nullptr),
       proven && !s.record.empty() ? SqlValue(SqlBytes{s.record}) : SqlValue(nullptr),
       proven && !s.sent.empty() ? SqlValue(s.sent) : SqlValue(nullptr),
       proven && s.start_seed ? SqlValue(std::int64_t{*s.start_seed}) : SqlValue(nullptr)},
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

std::string LinkKeyOfBoard(SqlConnection& c) {
  Query q(c, "SELECT k FROM board_keys WHERE purpose = 'links'");
  if (!q->Step()) throw StoreError("the board has no key for its links");
  return q->Bytes(0);
}

std::optional<std::string> RecordOnBoard(SqlConnection& c, std::int64_t id) {
  Query q(c, "SELECT record FROM entries WHERE id = ?1 AND record IS NOT NULL");
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  return q->Bytes(0);
}

namespace {

SqlRead PageSql(const BoardQuery& query) {
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMostOnAPage);
  const PageCursor after = query.after.value_or(PageCursor{0, 0, 0, 0});
  const bool all = query.period == Period::kAll;
  SqlRead read{
      all ? "a page of all time" : "a page of a period",
      all ? AllTimeSql() : kPeriodSql,
      // One more than asked tells whether a page follows.
      {query.after ? std::int64_t{after.score} : kAboveEveryScore, after.submitted_us, after.id, limit + 1}};
  if (!all) read.parameters.emplace_back(PeriodStart(query.period, query.now_us));
  return read;
}

// How many entries of a period stand before the next page: those up to and
// including the cursor's. The page's places are counted on from the board
// as it stands, never taken from the address.
SqlRead PlacesBeforeSql(const BoardQuery& query) {
  const PageCursor& after = *query.after;
  return {"the entries of a period before its cursor",
          // +score: through the period's range of entries_time, never all
          // time's entries of the better scores.
          "SELECT COUNT(*) FROM entries WHERE submitted >= ?1 AND (+score > CAST(?2 AS BIGINT)"
          " OR (+score = CAST(?2 AS BIGINT) AND (submitted < ?3 OR (submitted = ?3 AND id <= ?4))))",
          {PeriodStart(query.period, query.now_us), std::int64_t{after.score}, after.submitted_us, after.id}};
}

std::int64_t CountOf(SqlConnection& c, const SqlRead& read) {
  Query q(c, read.sql);
  BindValues(*q.operator->(), read.parameters);
  return q->Step() ? q->Int(0) : 0;
}

SqlRead TotalSql(const BoardQuery& query) {
  if (query.period == Period::kAll) {
    return {"the entries of all time", "SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE level = 0", {}};
  }
  return {"the entries of a period",
          "SELECT COUNT(*) FROM entries WHERE submitted >= ?1",
          {PeriodStart(query.period, query.now_us)}};
}

SqlRead PlayerSql(const SqlDialect& d, const std::string& name, std::int64_t limit,
                  const std::optional<PageCursor>& after) {
  return {"a player's page",
          Cat({"SELECT ", ListedColumns("e"), " FROM entries e WHERE e.name", d.bytewise,
               " = ?1 AND e.submitted <= ?2 AND (e.submitted < ?2 OR e.id < ?3)"
               " ORDER BY e.submitted DESC, e.id DESC LIMIT ?4"}),
          {name, after ? after->submitted_us : INT64_MAX, after ? after->id : INT64_MAX,
           std::clamp<std::int64_t>(limit, 1, kMostOnAPage) + 1}};
}

SqlRead StatsSql(const SqlDialect& d, const std::string& name) {
  return {
      "a player's summary",
      Cat({"SELECT COUNT(*), COALESCE(SUM(CASE WHEN ", d.proven,
           " THEN 1 ELSE 0 END), 0), COALESCE(MAX(score), -1) FROM entries WHERE name", d.bytewise, " = ?1"}),
      {name}};
}

// nullopt for a prefix that is not UTF-8.
std::optional<SqlRead> NamesSql(const SqlDialect& d, const std::string& prefix, std::int64_t limit) {
  const std::optional<std::vector<char32_t>> points = CodePoints(prefix);
  if (!points) return std::nullopt;
  const std::optional<std::string> successor = Successor(*points);
  const std::string name = Cat({"name", d.bytewise});
  SqlRead read{"names by their beginning",
               Cat({"SELECT DISTINCT ", name, " FROM entries WHERE ", name, " >= ?1",
                    successor ? Cat({" AND ", name, " < ?3"}) : "", " ORDER BY 1 LIMIT ?2"}),
               {prefix, std::clamp<std::int64_t>(limit, 1, kMostOnAPage)}};
  if (successor) read.parameters.emplace_back(*successor);
  return read;
}

SqlRead RecentSql(const SqlDialect& d, Period period, std::int64_t now_us, bool proven_only,
                  std::int64_t limit) {
  return {proven_only ? "the newest proven entries" : "the newest entries",
          Cat({"SELECT ", ListedColumns("entries"), " FROM entries WHERE submitted >= ?1",
               proven_only ? Cat({" AND ", d.proven}) : "", " ORDER BY submitted DESC, id DESC LIMIT ?2"}),
          {PeriodStart(period, now_us), std::clamp<std::int64_t>(limit, 1, kMostOnAPage)}};
}

// The rows of a read of entries with their places.
std::vector<PlacedEntry> ReadEntries(SqlConnection& c, const SqlRead& read) {
  Query q(c, read.sql);
  BindValues(*q.operator->(), read.parameters);
  std::vector<PlacedEntry> entries;
  while (q->Step()) entries.push_back(ReadListed(q));
  return entries;
}

// The last row of one more than `limit` read: the cursor after the page.
std::optional<PageCursor> TrimToPage(std::vector<PlacedEntry>& entries, std::int64_t limit,
                                     std::int64_t offset, bool keep_score) {
  limit = std::clamp<std::int64_t>(limit, 1, kMostOnAPage);
  if (static_cast<std::int64_t>(entries.size()) <= limit) return std::nullopt;
  entries.pop_back();
  const Entry& last = entries.back().entry;
  return keep_score ? PageCursor{last.score, last.submitted_us, last.id, offset + limit}
                    : PageCursor{0, last.submitted_us, last.id, 0};
}

}  // namespace

BoardPage BoardOfPeriod(SqlConnection& c, const BoardQuery& query) {
  const bool counted = query.after && query.period != Period::kAll;
  const std::int64_t offset = counted ? CountOf(c, PlacesBeforeSql(query)) : 0;
  BoardPage page;
  page.entries = ReadEntries(c, PageSql(query));
  if (query.period != Period::kAll) {
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
      page.entries[i].place = offset + static_cast<std::int64_t>(i) + 1;
    }
  }
  page.next = TrimToPage(page.entries, query.limit, offset, true);
  page.total = CountOf(c, TotalSql(query));
  return page;
}

PlayerPage EntriesOfPlayer(SqlConnection& c, const SqlDialect& d, const std::string& name, std::int64_t limit,
                           const std::optional<PageCursor>& after) {
  PlayerPage page;
  page.entries = ReadEntries(c, PlayerSql(d, name, limit, after));
  page.next = TrimToPage(page.entries, limit, 0, false);
  return page;
}

PlayerStats StatsOfPlayer(SqlConnection& c, const SqlDialect& d, const std::string& name) {
  const SqlRead read = StatsSql(d, name);
  Query q(c, read.sql);
  BindValues(*q.operator->(), read.parameters);
  PlayerStats stats;
  if (!q->Step()) return stats;
  stats.entries = q->Int(0);
  stats.proven = q->Int(1);
  if (stats.entries > 0) stats.best = static_cast<std::int32_t>(q->Int(2));
  return stats;
}

std::vector<std::string> NamesFrom(SqlConnection& c, const SqlDialect& d, const std::string& prefix,
                                   std::int64_t limit) {
  std::vector<std::string> names;
  const std::optional<SqlRead> read = NamesSql(d, prefix, limit);
  if (!read) return names;
  Query q(c, read->sql);
  BindValues(*q.operator->(), read->parameters);
  while (q->Step()) {
    std::string found = q->Text(0);
    if (!found.starts_with(prefix)) break;  // past the names of all U+10FFFF
    names.push_back(std::move(found));
  }
  return names;
}

std::vector<PlacedEntry> RecentOnBoard(SqlConnection& c, const SqlDialect& d, Period period,
                                       std::int64_t now_us, bool proven_only, std::int64_t limit) {
  return ReadEntries(c, RecentSql(d, period, now_us, proven_only, limit));
}

std::vector<SqlRead> BoardReads(const SqlDialect& d, std::int64_t now_us, const PageCursor& deep,
                                const std::string& name, const std::string& prefix) {
  std::vector<SqlRead> reads;
  for (const Period period : {Period::kDay, Period::kWeek, Period::kAll}) {
    reads.push_back(PageSql(BoardQuery{period, now_us, kMostOnAPage, std::nullopt}));
    reads.back().what = period == Period::kDay    ? "the day's first page"
                        : period == Period::kWeek ? "the week's first page"
                                                  : "all time's first page";
    reads.push_back(TotalSql(BoardQuery{period, now_us, kMostOnAPage, std::nullopt}));
  }
  reads.push_back(PageSql(BoardQuery{Period::kAll, now_us, kMostOnAPage, deep}));
  reads.back().what = "a page of all time deep down, by its cursor";
  reads.push_back(PlacesBeforeSql(BoardQuery{Period::kDay, now_us, kMostOnAPage, deep}));
  reads.push_back(PlayerSql(d, name, kMostOnAPage, std::nullopt));
  reads.push_back(StatsSql(d, name));
  if (auto names = NamesSql(d, prefix, 20)) reads.push_back(std::move(*names));
  reads.push_back(RecentSql(d, Period::kAll, now_us, false, 50));
  reads.push_back(RecentSql(d, Period::kAll, now_us, true, 50));
  return reads;
}

bool DigestOnBoard(SqlConnection& c, const std::string& digest) {
  Query q(c, "SELECT 1 FROM entries WHERE digest = ?1");
  q->Bind(1, digest);
  return q->Step();
}

bool SentOnBoard(SqlConnection& c, const std::string& sent) {
  Query q(c, "SELECT 1 FROM entries WHERE sent = ?1");
  q->Bind(1, sent);
  return q->Step();
}

std::vector<SameStart> StartedFromOnBoard(SqlConnection& c, std::uint32_t seed, std::int64_t most) {
  Query q(c,
          "SELECT id, record FROM entries WHERE start_seed = ?1 AND record IS NOT NULL"
          " ORDER BY score DESC, submitted, id LIMIT ?2");
  q->Bind(1, std::int64_t{seed});
  q->Bind(2, most);
  std::vector<SameStart> found;
  while (q->Step()) found.push_back(SameStart{q->Int(0), q->Bytes(1)});
  return found;
}

Faults<CountFault> CountFaultsOnBoard(SqlConnection& c, std::int64_t most) {
  // The entries counted once per score from the board's index, then summed
  // into each level's buckets beside the counts kept.
  Query q(c,
          "WITH scores AS (SELECT score, COUNT(*) AS n FROM entries GROUP BY score)"
          " SELECT level, bucket, SUM(kept), SUM(counted), COUNT(*) OVER () FROM ("
          "SELECT level, bucket, n AS kept, 0 AS counted FROM board_counts"
          " UNION ALL SELECT 0, score >> 24, 0, n FROM scores"
          " UNION ALL SELECT 1, score >> 16, 0, n FROM scores"
          " UNION ALL SELECT 2, score >> 8, 0, n FROM scores"
          " UNION ALL SELECT 3, score, 0, n FROM scores) AS c"
          " GROUP BY level, bucket HAVING SUM(kept) <> SUM(counted) ORDER BY level, bucket LIMIT ?1");
  q->Bind(1, most);
  Faults<CountFault> faults;
  while (q->Step()) {
    faults.first.push_back(CountFault{q->Int(0), q->Int(1), q->Int(2), q->Int(3)});
    faults.total = q->Int(4);
  }
  return faults;
}

Faults<TieFault> TieFaultsOnBoard(SqlConnection& c, std::int64_t most) {
  // Each entry's rank among its equals is its place among them in the
  // board's order, as it was when it went in (none is ever dated before an
  // equal one entered earlier).
  Query q(c,
          "SELECT id, tie, counted, COUNT(*) OVER () FROM (SELECT id, tie, ROW_NUMBER() OVER"
          " (PARTITION BY score ORDER BY submitted, id) AS counted FROM entries) AS t"
          " WHERE tie <> counted ORDER BY id LIMIT ?1");
  q->Bind(1, most);
  Faults<TieFault> faults;
  while (q->Step()) {
    faults.first.push_back(TieFault{q->Int(0), q->Int(1), q->Int(2)});
    faults.total = q->Int(3);
  }
  return faults;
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
