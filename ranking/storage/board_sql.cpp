#include "ranking/storage/board_sql.h"

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "base/civil_days.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "records/format.h"
#include "records/sha256.h"
#include "records/verify.h"

namespace potamop::ranking {

namespace {

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

constexpr std::int64_t kDayUs = 86400LL * 1000000;

// Japan's day of the time `t` (microseconds since 1970 UTC) and the week of
// a day, counted as PeriodNumber counts them: rounded down, before 1970 too.
std::string FloorDivSql(const std::string& a, std::int64_t b) {
  const std::string d = std::to_string(b);
  return "(" + a + " / " + d + " - CASE WHEN " + a + " % " + d + " < 0 THEN 1 ELSE 0 END)";
}
std::string JapanDaySql(const std::string& t) {
  return FloorDivSql("(" + t + " + " + std::to_string(base::kJapanOffsetUs) + ")", kDayUs);
}
std::string JapanWeekSql(const std::string& day) { return FloorDivSql("(" + day + " + 3)", 7); }

// The rows of board_counts: for each kind (its `verified`, 1 or 0), level
// 0 to 3 count its shown entries by score >> 24, >> 16, >> 8 and by the
// exact score; level 4 every entry of a score, the hidden ones too, whose
// count is the rank among its equals of the entry that goes in next (a hide
// never changes it); levels 5 and 6 the shown entries of each Japanese day
// and week. A row's bucket at each level, for an entry of score `s`, day
// `d` and week `w`:
std::string BucketSql(const std::string& level, const std::string& s, const std::string& d,
                      const std::string& w) {
  return "CASE " + level + " WHEN 0 THEN " + s + " >> 24 WHEN 1 THEN " + s + " >> 16 WHEN 2 THEN " + s +
         " >> 8 WHEN 5 THEN " + d + " WHEN 6 THEN " + w + " ELSE " + s + " END";
}
constexpr const char* kEveryLevel = "(VALUES (0), (1), (2), (3), (4), (5), (6)) AS l";
constexpr const char* kShownLevels = "(VALUES (0), (1), (2), (3), (5), (6)) AS l";
constexpr int kDayLevel = 5, kWeekLevel = 6;

// The time an entry goes in at: never before the latest entry of its score
// (?2), so that it comes after every one of them; ?4 is when it was sent.
constexpr const char* kDatedSql =
    "(SELECT CASE WHEN MAX(submitted) > CAST(?4 AS BIGINT) THEN MAX(submitted) ELSE CAST(?4 AS BIGINT) END"
    " AS at FROM entries WHERE score = CAST(?2 AS BIGINT))";

// An entry (?1 name, ?2 score, ?3 verified, ?4 sent at, ?5 digest) goes in
// unless the game (NULL for a typed score) is on the board already or the
// name is banned: one more at each level of its kind, a row for each count
// raised. The count of its score's ties is the entry's rank among them.
const std::string& CountSql() {
  static const std::string sql =
      "INSERT INTO board_counts (verified, level, bucket, n) SELECT CAST(?3 AS INTEGER), l.column1, " +
      BucketSql("l.column1", "CAST(?2 AS BIGINT)", "t.day", JapanWeekSql("t.day")) + ", 1 FROM " +
      kEveryLevel + ", (SELECT " + JapanDaySql("d.at") + " AS day FROM " + kDatedSql +
      " AS d) AS t"
      " WHERE NOT EXISTS (SELECT 1 FROM entries WHERE digest = ?5)"
      " AND NOT EXISTS (SELECT 1 FROM banned_names WHERE name = ?1)"
      " ON CONFLICT (verified, level, bucket) DO UPDATE SET n = board_counts.n + 1 RETURNING level";
  return sql;
}

// The place of the entry `e` on its kind's board: its rank among the equal
// scores of its kind, less the hidden ones before it, plus the shown
// entries of better scores, summed from the counts level by level (the
// better buckets of score >> 24, then those within its own bucket at >> 16,
// >> 8 and exact).
std::string PlaceOf(const std::string& e) {
  const std::string kind = "verified = CAST(" + e + ".verified AS INTEGER)";
  return "CAST(" + e + ".tie" +
         " - (SELECT COUNT(*) FROM entries h WHERE h.hidden > 0 AND h.verified = " + e +
         ".verified AND h.score = " + e + ".score AND h.submitted <= " + e +
         ".submitted AND (h.submitted < " + e + ".submitted OR h.id < " + e +
         ".id))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE " +
         kind + " AND level = 0 AND bucket > (" + e +
         ".score >> 24))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE " +
         kind + " AND level = 1 AND bucket > (" + e + ".score >> 16) AND bucket <= ((" + e +
         ".score >> 16) | 255))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE " +
         kind + " AND level = 2 AND bucket > (" + e + ".score >> 8) AND bucket <= ((" + e +
         ".score >> 8) | 255))"
         " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE " +
         kind + " AND level = 3 AND bucket > " + e + ".score AND bucket <= (" + e +
         ".score | 255)) AS BIGINT)";
}

const std::string& PlaceSql() {
  static const std::string sql =
      "SELECT " + PlaceOf("e") + " FROM entries e WHERE e.id = ?1 AND e.hidden = 0";
  return sql;
}

// The entry with the count just raised as its rank among equals, filed
// under its day and week; its id and place come back. A game on the board
// already, or a banned name, goes in nowhere. (Every value is cast, so that
// PostgreSQL reads each parameter as the one type it is.)
std::string InsertSql(const SqlDialect& d) {
  return Cat(
      {"INSERT INTO entries (name, score, verified, submitted, day, week, digest, frames, rules, record,"
       " sent, start_seed, tie, hidden) SELECT CAST(?1 AS TEXT), CAST(?2 AS BIGINT), CAST(CAST(?3 AS "
       "INTEGER) AS ",
       d.boolean, "), t.at, t.day, ", JapanWeekSql("t.day"),
       ", CAST(?5 AS TEXT), CAST(?6 AS BIGINT), CAST(?7 AS TEXT), CAST(?8 AS ", d.bytes,
       "), CAST(?9 AS TEXT), CAST(?10 AS BIGINT), (SELECT n FROM board_counts WHERE verified = CAST(?3 AS "
       "INTEGER) AND level = 4"
       " AND bucket = CAST(?2 AS BIGINT)), 0 FROM (SELECT d.at, ",
       JapanDaySql("d.at"), " AS day FROM ", kDatedSql,
       " AS d) AS t WHERE NOT EXISTS (SELECT 1 FROM banned_names WHERE name = CAST(?1 AS TEXT))"
       " ON CONFLICT (digest) DO NOTHING RETURNING id, ",
       PlaceOf("entries")});
}

// One entry with its place; whether its record is kept, without its bytes.
const std::string& FindSql() {
  static const std::string sql =
      "SELECT e.id, e.name, e.score, e.verified, e.submitted, " + PlaceOf("e") +
      ", e.digest, e.frames, e.rules, CASE WHEN e.record IS NULL THEN 0 ELSE 1 END,"
      " e.hidden FROM entries e WHERE e.id = ?1";
  return sql;
}

constexpr const char* kTopSql =
    "SELECT id, name, score, verified, submitted FROM entries WHERE verified = ?2 AND hidden = 0"
    " ORDER BY score DESC, submitted ASC, id ASC LIMIT ?1";

// A kind as a parameter: compared with `verified` on either database.
SqlValue KindValue(Kind kind) { return std::int64_t{kind == Kind::kProven ? 1 : 0}; }

// Above every score: the first page of a board starts below it.
constexpr std::int64_t kAboveEveryScore = std::int64_t{1} << 31;

// The shown entries of a board: of the kind ?K and, for a day's or a week's
// board, filed under the period's number ?K+1.
std::string OnBoard(Period period, int k) {
  std::string where = "verified = ?" + std::to_string(k) + " AND hidden = 0";
  if (period == Period::kDay) where += " AND day = ?" + std::to_string(k + 1);
  if (period == Period::kWeek) where += " AND week = ?" + std::to_string(k + 1);
  return where;
}

// A page of a board after the entry (?1 score, ?2 time, ?3 id), its kind
// ?5 and its day or week ?6: the rest of its score, then the scores below,
// each straight from the board's own index (its kind's, its day's or its
// week's), so that a page costs the same however many entries the board
// holds; ?4 rows at most. All time's first row has its place summed from
// the counts as PlaceOf does and the rest follow it, all in one statement
// and so one view of the board; a period's places are counted on by the
// caller.
std::string PageOfSql(Period period) {
  const std::string where = OnBoard(period, 5);
  const std::string place =
      period == Period::kAll
          ? "(SELECT " + PlaceOf("f") +
                " FROM (SELECT * FROM page ORDER BY score DESC, submitted, id LIMIT 1) AS f)"
                " - 1 + ROW_NUMBER() OVER (ORDER BY p.score DESC, p.submitted, p.id)"
          : std::string("0");
  return "WITH page AS ("
         "SELECT * FROM (SELECT id, name, score, verified, submitted, tie FROM entries WHERE " +
         where +
         " AND score = CAST(?1 AS BIGINT) AND (submitted > ?2 OR (submitted = ?2 AND id > ?3))"
         " ORDER BY submitted, id LIMIT ?4) AS same_score"
         " UNION ALL "
         "SELECT * FROM (SELECT id, name, score, verified, submitted, tie FROM entries WHERE " +
         where +
         " AND score < CAST(?1 AS BIGINT) ORDER BY score DESC, submitted, id LIMIT ?4) AS lower_scores)"
         " SELECT p.id, p.name, p.score, p.verified, p.submitted, " +
         place + " FROM page p ORDER BY p.score DESC, p.submitted, p.id LIMIT ?4";
}

// An entry and its place on its kind's whole board, as the pages list them.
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
       "start_seed:i hidden:i day:i week:i"},
      {"board_counts", "verified, level, bucket", "verified:i level:i bucket:i n:i"},
      {"recent_submissions", "client, at", "client:t at:i"},
      {"board_keys", "purpose", "purpose:t k:x"},
      {"banned_names", "name", "name:t"},
      {"moderation_log", "id", "id:n at:i operator:t action:t entry:i name:t reason:t"},
      {"reports", "id", "id:n entry:i client:t reason:t at:i closed:i"},
  };
  return tables;
}

namespace {

// Every entry counted as the board keeps its counts: rows of verified,
// level, bucket and n.
std::string CountedSql() {
  return "SELECT CAST(verified AS INTEGER) AS verified, l.column1 AS level, " +
         BucketSql("l.column1", "score", "day", "week") +
         " AS bucket, SUM(CASE WHEN hidden = 0 OR l.column1 = 4 THEN 1 ELSE 0 END) AS n FROM entries, " +
         kEveryLevel + " GROUP BY 1, 2, 3";
}

}  // namespace

std::string RecountSql() { return "INSERT INTO board_counts (verified, level, bucket, n) " + CountedSql(); }

void MigrateBoard(SqlConnection& c, const SqlDialect& d) {
  SqlTransaction tx(c, d.begin_write);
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
    // Each entry's rank among equals; version 8 ranks them and counts the
    // board as it is kept now.
    c.Exec("ALTER TABLE entries ADD COLUMN tie BIGINT NOT NULL DEFAULT 0");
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
  // Version 5's indexes of the boards by period, the players and the feeds
  // gave way to version 8's, made below.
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
  if (version < 8) {
    // Proven and typed entries on boards of their own, each entry filed
    // under its Japanese day and week, and shown unless the operator hid it
    // (1) or banned its name (2). Each kind's entries keep their order, and
    // so their places among their kind.
    AddColumn(c, d, "entries", "hidden", "INTEGER NOT NULL DEFAULT 0");
    AddColumn(c, d, "entries", "day", "BIGINT NOT NULL DEFAULT 0");
    AddColumn(c, d, "entries", "week", "BIGINT NOT NULL DEFAULT 0");
    c.Exec("UPDATE entries SET day = " + JapanDaySql("submitted"));
    c.Exec("UPDATE entries SET week = " + JapanWeekSql("day"));
    c.Exec(
        "UPDATE entries SET tie = r.tie FROM (SELECT id, ROW_NUMBER() OVER"
        " (PARTITION BY verified, score ORDER BY submitted, id) AS tie FROM entries) AS r"
        " WHERE entries.id = r.id");
    c.Exec("DROP TABLE IF EXISTS board_counts");
    c.Exec(
        Cat({"CREATE TABLE board_counts (verified INTEGER NOT NULL, level INTEGER NOT NULL,"
             " bucket BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (verified, level, bucket))",
             d.counts_options}));
    c.Exec(RecountSql());
    for (const char* old : {"entries_time", "entries_player", "entries_proven"})
      c.Exec(std::string("DROP INDEX IF EXISTS ") + old);
    // Each board's pages read straight from an index of their own: a
    // kind's, a kind's day's and week's (whichever hold the hidden entries
    // apart); the feeds the newest of a kind, the players' pages a name's,
    // and the places the few hidden entries among equal scores.
    c.Exec("CREATE INDEX entries_kind ON entries (verified, hidden, score DESC, submitted, id)");
    c.Exec("CREATE INDEX entries_day ON entries (verified, hidden, day, score DESC, submitted, id)");
    c.Exec("CREATE INDEX entries_week ON entries (verified, hidden, week, score DESC, submitted, id)");
    c.Exec("CREATE INDEX entries_recent ON entries (verified, hidden, submitted, id)");
    c.Exec(Cat({"CREATE INDEX entries_player ON entries (name", d.bytewise, ", hidden, submitted, id)"}));
    // (The hidden entries' index holds `hidden` too, so that it answers alone.)
    c.Exec(
        "CREATE INDEX entries_hidden ON entries (verified, score, submitted, id, hidden) WHERE hidden > 0");
    // Moderation: the banned names, the operator's log (only ever added to)
    // and the visitors' reports, one open report per client and entry.
    c.Exec("CREATE TABLE banned_names (name TEXT PRIMARY KEY)");
    c.Exec(Cat({"CREATE TABLE moderation_log (id ", d.id_column,
                ", at BIGINT NOT NULL, operator TEXT NOT NULL, action TEXT NOT NULL, entry BIGINT, name TEXT,"
                " reason TEXT NOT NULL)"}));
    c.Exec(d.guard_log);
    c.Exec(Cat({"CREATE TABLE reports (id ", d.id_column,
                ", entry BIGINT NOT NULL, client TEXT NOT NULL, reason TEXT NOT NULL, at BIGINT NOT NULL,"
                " closed BIGINT)"}));
    c.Exec("CREATE UNIQUE INDEX reports_open ON reports (entry, client) WHERE closed IS NULL");
  }
  if (version < kSchemaVersion) {
    c.Exec("DELETE FROM ranking_schema");
    Query set(c, "INSERT INTO ranking_schema (version) VALUES (?1)");
    set->Bind(1, std::int64_t{kSchemaVersion});
    set->Step();
  }
}

void EnterOnBoard(std::vector<SqlCall>& calls, const SqlDialect& d, const Submission& s) {
  const bool proven = !s.digest.empty();
  const SqlValue digest = proven ? SqlValue(s.digest) : SqlValue(nullptr);
  const std::int64_t verified = s.verified ? 1 : 0;
  calls.push_back(
      SqlCall{CountSql(), {s.name, std::int64_t{s.score}, verified, s.submitted_us, digest}, 1, {}});
  calls.push_back(SqlCall{
      InsertSql(d),
      {s.name, std::int64_t{s.score}, verified, s.submitted_us, digest,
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
  // Both statements ask whether the game is on the board and the name
  // banned; under the board's lock they agree. Were they to disagree, the
  // transaction must not be committed: the counts would be wrong from then on.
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

std::vector<Entry> TopOfBoard(SqlConnection& c, Kind kind, std::int64_t limit) {
  Query q(c, kTopSql);
  BindValues(*q.operator->(), {limit, KindValue(kind)});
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
  d.hidden = q->Int(10) != 0;
  return d;
}

Standing StandingOnBoard(SqlConnection& c, std::int64_t id) {
  Query q(c, "SELECT hidden FROM entries WHERE id = ?1");
  q->Bind(1, id);
  if (!q->Step()) return Standing::kNone;
  return q->Int(0) == 0 ? Standing::kShown : Standing::kHidden;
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
  SqlRead read{all ? "a page of all time" : "a page of a period",
               PageOfSql(query.period),
               // One more than asked tells whether a page follows.
               {query.after ? std::int64_t{after.score} : kAboveEveryScore, after.submitted_us, after.id,
                limit + 1, KindValue(query.kind)}};
  if (!all) read.parameters.emplace_back(PeriodNumber(query.period, query.now_us));
  return read;
}

// How many entries of a period's board stand before the next page: those
// up to and including the cursor's, counted through the period's own index.
// The page's places are counted on from the board as it stands, never
// taken from the address.
SqlRead PlacesBeforeSql(const BoardQuery& query) {
  const PageCursor& after = *query.after;
  const std::string where = OnBoard(query.period, 4);
  return {"the entries of a period before its cursor",
          "SELECT (SELECT COUNT(*) FROM entries WHERE " + where +
              " AND score > CAST(?1 AS BIGINT)) + (SELECT COUNT(*) FROM entries WHERE " + where +
              " AND score = CAST(?1 AS BIGINT) AND (submitted < ?2 OR (submitted = ?2 AND id <= ?3)))",
          {std::int64_t{after.score}, after.submitted_us, after.id, KindValue(query.kind),
           PeriodNumber(query.period, query.now_us)}};
}

std::int64_t CountOf(SqlConnection& c, const SqlRead& read) {
  Query q(c, read.sql);
  BindValues(*q.operator->(), read.parameters);
  return q->Step() ? q->Int(0) : 0;
}

SqlRead TotalSql(const BoardQuery& query) {
  if (query.period == Period::kAll) {
    return {"the entries of all time",
            "SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE verified = ?1 AND level = 0",
            {KindValue(query.kind)}};
  }
  return {"the entries of a period",
          "SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE verified = ?1 AND level = ?2 AND bucket = ?3",
          {KindValue(query.kind), std::int64_t{query.period == Period::kDay ? kDayLevel : kWeekLevel},
           PeriodNumber(query.period, query.now_us)}};
}

SqlRead PlayerSql(const SqlDialect& d, const std::string& name, std::int64_t limit,
                  const std::optional<PageCursor>& after) {
  return {"a player's page",
          Cat({"SELECT ", ListedColumns("e"), " FROM entries e WHERE e.name", d.bytewise,
               " = ?1 AND e.hidden = 0 AND e.submitted <= ?2 AND (e.submitted < ?2 OR e.id < ?3)"
               " ORDER BY e.submitted DESC, e.id DESC LIMIT ?4"}),
          {name, after ? after->submitted_us : INT64_MAX, after ? after->id : INT64_MAX,
           std::clamp<std::int64_t>(limit, 1, kMostOnAPage) + 1}};
}

SqlRead StatsSql(const SqlDialect& d, const std::string& name) {
  return {
      "a player's summary",
      Cat({"SELECT COUNT(*), COALESCE(SUM(CASE WHEN ", d.proven,
           " THEN 1 ELSE 0 END), 0), COALESCE(MAX(score), -1), COALESCE(MAX(CASE WHEN ", d.proven,
           " THEN score END), -1), COALESCE(MAX(CASE WHEN ", d.proven,
           " THEN NULL ELSE score END), -1) FROM entries WHERE name", d.bytewise, " = ?1 AND hidden = 0"}),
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
                    successor ? Cat({" AND ", name, " < ?3"}) : "", " AND hidden = 0 ORDER BY 1 LIMIT ?2"}),
               {prefix, std::clamp<std::int64_t>(limit, 1, kMostOnAPage)}};
  if (successor) read.parameters.emplace_back(*successor);
  return read;
}

SqlRead RecentSql(Kind kind, Period period, std::int64_t now_us, std::int64_t limit) {
  return {kind == Kind::kProven ? "the newest proven entries" : "the newest typed entries",
          Cat({"SELECT ", ListedColumns("entries"),
               " FROM entries WHERE verified = ?3 AND hidden = 0 AND submitted >= ?1"
               " ORDER BY submitted DESC, id DESC LIMIT ?2"}),
          {PeriodStart(period, now_us), std::clamp<std::int64_t>(limit, 1, kMostOnAPage), KindValue(kind)}};
}

SqlRead LogSql(std::int64_t limit, const std::optional<PageCursor>& after) {
  return {
      "a page of the moderation log",
      "SELECT id, at, operator, action, COALESCE(entry, 0), COALESCE(name, ''), reason FROM moderation_log"
      " WHERE id < ?1 ORDER BY id DESC LIMIT ?2",
      {after ? after->id : INT64_MAX, std::clamp<std::int64_t>(limit, 1, kMostOnAPage) + 1}};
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
  const auto best = [&](int column) -> std::optional<std::int32_t> {
    const std::int64_t value = q->Int(column);
    if (value < 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
  };
  stats.best = best(2);
  stats.best_proven = best(3);
  stats.best_typed = best(4);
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

std::vector<PlacedEntry> RecentOnBoard(SqlConnection& c, Kind kind, Period period, std::int64_t now_us,
                                       std::int64_t limit) {
  return ReadEntries(c, RecentSql(kind, period, now_us, limit));
}

std::vector<SqlRead> BoardReads(const SqlDialect& d, std::int64_t now_us, const PageCursor& deep,
                                const std::string& name, const std::string& prefix) {
  std::vector<SqlRead> reads;
  for (const Kind kind : {Kind::kProven, Kind::kTyped}) {
    for (const Period period : {Period::kDay, Period::kWeek, Period::kAll}) {
      reads.push_back(PageSql(BoardQuery{kind, period, now_us, kMostOnAPage, std::nullopt}));
      reads.back().what = period == Period::kDay    ? "the day's first page"
                          : period == Period::kWeek ? "the week's first page"
                                                    : "all time's first page";
      reads.push_back(TotalSql(BoardQuery{kind, period, now_us, kMostOnAPage, std::nullopt}));
    }
  }
  reads.push_back(PageSql(BoardQuery{Kind::kProven, Period::kAll, now_us, kMostOnAPage, deep}));
  reads.back().what = "a page of all time deep down, by its cursor";
  for (const Period period : {Period::kDay, Period::kWeek}) {
    const bool day = period == Period::kDay;
    reads.push_back(PageSql(BoardQuery{Kind::kTyped, period, now_us, kMostOnAPage, deep}));
    reads.back().what = day ? "a page of a day by its cursor" : "a page of a week by its cursor";
    reads.push_back(PlacesBeforeSql(BoardQuery{Kind::kTyped, period, now_us, kMostOnAPage, deep}));
    reads.back().what =
        day ? "the entries of a day before its cursor" : "the entries of a week before its cursor";
  }
  reads.push_back(PlayerSql(d, name, kMostOnAPage, std::nullopt));
  reads.push_back(StatsSql(d, name));
  if (auto names = NamesSql(d, prefix, 20)) reads.push_back(std::move(*names));
  reads.push_back(RecentSql(Kind::kProven, Period::kAll, now_us, 50));
  reads.push_back(RecentSql(Kind::kTyped, Period::kDay, now_us, 50));
  reads.push_back(LogSql(kMostOnAPage, std::nullopt));
  return reads;
}

bool DigestOnBoard(SqlConnection& c, const std::string& digest) {
  Query q(c, "SELECT 1 FROM entries WHERE digest = ?1");
  q->Bind(1, digest);
  return q->Step();
}

bool BannedOnBoard(SqlConnection& c, const std::string& name) {
  Query q(c, "SELECT 1 FROM banned_names WHERE name = ?1");
  q->Bind(1, name);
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
  // The entries counted again as RecountSql counts them, beside the counts
  // kept, row by row of either (a row kept at 0 stands for none).
  Query q(c,
          "SELECT verified, level, bucket, SUM(kept), SUM(counted), COUNT(*) OVER () FROM ("
          "SELECT verified, level, bucket, n AS kept, 0 AS counted FROM board_counts"
          " UNION ALL SELECT verified, level, bucket, 0, n FROM (" +
              CountedSql() +
              ") AS entered) AS c"
              " GROUP BY verified, level, bucket HAVING SUM(kept) <> SUM(counted)"
              " ORDER BY verified DESC, level, bucket LIMIT ?1");
  q->Bind(1, most);
  Faults<CountFault> faults;
  while (q->Step()) {
    faults.first.push_back(CountFault{KindOf(q->Int(0) != 0), q->Int(1), q->Int(2), q->Int(3), q->Int(4)});
    faults.total = q->Int(5);
  }
  return faults;
}

Faults<TieFault> TieFaultsOnBoard(SqlConnection& c, std::int64_t most) {
  // Each entry's rank among the equal scores of its kind, the hidden ones
  // too, is its place among them in the board's order, as it was when it
  // went in (none is ever dated before an equal one entered earlier).
  Query q(c,
          "SELECT id, tie, counted, COUNT(*) OVER () FROM (SELECT id, tie, ROW_NUMBER() OVER"
          " (PARTITION BY verified, score ORDER BY submitted, id) AS counted FROM entries) AS t"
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

namespace {

// Runs a statement of parameters `values` to its end; the count of the rows
// it gave (those of a RETURNING).
std::int64_t RunCounting(SqlConnection& c, const std::string& sql, const std::vector<SqlValue>& values) {
  Query q(c, sql);
  BindValues(*q.operator->(), values);
  std::int64_t rows = 0;
  while (q->Step()) ++rows;
  return rows;
}

// Counts the entries that `where` picks (by ?1) again, by `delta` each, at
// every level of the shown entries: a hide or a show costs the counts of
// the entries it changes, never a count of the whole board. A rank among
// equals (level 4) never changes.
void CountAgain(SqlConnection& c, const std::string& where, const SqlValue& picked, std::int64_t delta) {
  RunCounting(
      c,
      "INSERT INTO board_counts (verified, level, bucket, n) SELECT CAST(verified AS INTEGER), l.column1, " +
          BucketSql("l.column1", "score", "day", "week") + ", CAST(?2 AS BIGINT) * COUNT(*) FROM entries, " +
          kShownLevels + " WHERE " + where +
          " GROUP BY 1, 2, 3 ON CONFLICT (verified, level, bucket) DO UPDATE SET n = board_counts.n +"
          " excluded.n",
      {picked, delta});
}

// Puts the entries that `where` picks (by ?1) at `hidden` (0 shown, 1 hidden
// by the operator, 2 hidden with its name's ban); how many there were.
std::int64_t SetHidden(SqlConnection& c, const std::string& where, const SqlValue& picked, int hidden) {
  return RunCounting(c, "UPDATE entries SET hidden = ?2 WHERE " + where + " RETURNING 1",
                     {picked, std::int64_t{hidden}});
}

}  // namespace

Reported ReportOnBoard(SqlConnection& c, const SqlDialect& d, std::int64_t id, const std::string& client,
                       const std::string& reason, std::int64_t now_us) {
  SqlTransaction tx(c, d.begin_write);
  // In turn with the operator's actions, which close the open reports.
  if (*d.board_lock != '\0') c.Exec(d.board_lock);
  const Standing standing = StandingOnBoard(c, id);
  if (standing == Standing::kNone) return Reported::kNoSuchEntry;
  if (standing == Standing::kHidden) return Reported::kHidden;
  const bool counted =
      RunCounting(
          c,
          "INSERT INTO reports (entry, client, reason, at) VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING"
          " RETURNING 1",
          {id, client, reason, now_us}) > 0;
  tx.Commit();
  return counted ? Reported::kCounted : Reported::kAgain;
}

Moderated ModerateBoard(SqlConnection& c, const SqlDialect& d, const Moderation& m) {
  SqlTransaction tx(c, d.begin_write);
  // In turn with every server's entries: the counts change.
  if (*d.board_lock != '\0') c.Exec(d.board_lock);
  Moderated out;
  const std::string by_id = "id = ?1";
  const std::string by_name = Cat({"name", d.bytewise, " = ?1"});
  const bool on_entry = m.action == Action::kHide || m.action == Action::kUnhide;
  const SqlValue target = on_entry ? SqlValue(m.entry) : SqlValue(m.name);
  const auto is_banned = [&](const std::string& name) { return BannedOnBoard(c, name); };
  const auto open_reports = [&] {
    return CountOf(
        c, SqlRead{"", "SELECT COUNT(*) FROM reports WHERE entry = ?1 AND closed IS NULL", {m.entry}});
  };
  switch (m.action) {
    case Action::kHide:
    case Action::kUnhide: {
      std::int64_t hidden = 0;
      std::string name;
      {
        Query q(c, "SELECT hidden, name FROM entries WHERE id = ?1");
        q->Bind(1, m.entry);
        if (!q->Step()) return Moderated{Moderated::Result::kNotThere};
        hidden = q->Int(0);
        name = q->Text(1);
      }
      if (m.action == Action::kHide) {
        if (hidden == 1) return Moderated{Moderated::Result::kUnchanged};
        if (hidden == 0) {
          CountAgain(c, by_id + " AND hidden = 0", target, -1);
          out.entries = 1;
        }
        SetHidden(c, by_id, target, 1);
      } else if (hidden == 2) {
        out.result = Moderated::Result::kUnchanged;
        out.banned_hidden = true;
        return out;
      } else if (hidden == 1 && is_banned(name)) {
        SetHidden(c, by_id, target, 2);
        out.name_banned = true;
      } else if (hidden == 1) {
        CountAgain(c, by_id + " AND hidden = 1", target, 1);
        SetHidden(c, by_id, target, 0);
        out.entries = 1;
      } else if (open_reports() == 0) {
        return Moderated{Moderated::Result::kUnchanged};  // shown, and nobody reported it
      }
      break;
    }
    case Action::kBan:
      if (is_banned(m.name)) return Moderated{Moderated::Result::kUnchanged};
      RunCounting(c, "INSERT INTO banned_names (name) VALUES (?1)", {m.name});
      CountAgain(c, by_name + " AND hidden = 0", target, -1);
      out.entries = SetHidden(c, by_name + " AND hidden = 0", target, 2);
      break;
    case Action::kUnban:
      if (!is_banned(m.name)) return Moderated{Moderated::Result::kNotThere};
      RunCounting(c, "DELETE FROM banned_names WHERE name = ?1", {m.name});
      CountAgain(c, by_name + " AND hidden = 2", target, 1);
      out.entries = SetHidden(c, by_name + " AND hidden = 2", target, 0);
      break;
  }
  std::int64_t logged = 0;
  {
    Query q(c,
            "INSERT INTO moderation_log (at, operator, action, entry, name, reason) VALUES (?1, ?2, ?3, ?4, "
            "?5, ?6)"
            " RETURNING id");
    BindValues(*q.operator->(), {m.at_us, m.operator_name, std::string(ActionName(m.action)),
                                 on_entry ? SqlValue(m.entry) : SqlValue(nullptr),
                                 on_entry ? SqlValue(nullptr) : SqlValue(m.name), m.reason});
    if (!q->Step()) throw StoreError("the moderation log took no row");
    logged = q->Int(0);
  }
  // The reports it answers: those of the entry; a ban's, those of the
  // name's entries.
  if (m.action != Action::kUnban) {
    out.reports_closed = RunCounting(
        c,
        on_entry
            ? "UPDATE reports SET closed = ?1 WHERE entry = ?2 AND closed IS NULL RETURNING 1"
            : Cat({"UPDATE reports SET closed = ?1 WHERE closed IS NULL AND entry IN (SELECT id FROM entries"
                   " WHERE name",
                   d.bytewise, " = ?2) RETURNING 1"}),
        {logged, target});
  }
  tx.Commit();
  return out;
}

ModerationPage LogOfBoard(SqlConnection& c, std::int64_t limit, const std::optional<PageCursor>& after) {
  const SqlRead read = LogSql(limit, after);
  Query q(c, read.sql);
  BindValues(*q.operator->(), read.parameters);
  ModerationPage page;
  while (q->Step()) {
    LoggedAction a;
    a.id = q->Int(0);
    a.at_us = q->Int(1);
    a.operator_name = q->Text(2);
    a.action = ParseAction(q->Text(3)).value_or(Action::kHide);
    a.entry = q->Int(4);
    a.name = q->Text(5);
    a.reason = q->Text(6);
    page.actions.push_back(std::move(a));
  }
  limit = std::clamp<std::int64_t>(limit, 1, kMostOnAPage);
  if (static_cast<std::int64_t>(page.actions.size()) > limit) {
    page.actions.pop_back();
    page.next = PageCursor{0, page.actions.back().at_us, page.actions.back().id, 0};
  }
  return page;
}

std::vector<ReportedEntry> ReportsOnBoard(SqlConnection& c, bool closed_too) {
  Query q(c, std::string("SELECT r.entry, e.name, e.score, e.verified, e.submitted, e.hidden, r.at, r.reason,"
                         " CASE WHEN r.closed IS NULL THEN 1 ELSE 0 END FROM reports r JOIN entries e"
                         " ON e.id = r.entry") +
                 (closed_too ? "" : " WHERE r.closed IS NULL") + " ORDER BY r.entry, r.at DESC, r.id DESC");
  std::vector<ReportedEntry> out;
  while (q->Step()) {
    const std::int64_t id = q->Int(0);
    if (out.empty() || out.back().entry.id != id) {
      ReportedEntry r;
      r.entry = Entry{id, q->Text(1), static_cast<std::int32_t>(q->Int(2)), q->Bool(3), q->Int(4)};
      r.hidden = q->Int(5) != 0;
      out.push_back(std::move(r));
    }
    ReportedEntry& r = out.back();
    const bool open = q->Int(8) != 0;
    (open ? r.open : r.closed) += 1;
    if (r.reports.size() < kReportsListed) r.reports.push_back(VisitorReport{q->Int(6), q->Text(7), open});
  }
  std::stable_sort(out.begin(), out.end(), [](const ReportedEntry& a, const ReportedEntry& b) {
    if (a.open != b.open) return a.open > b.open;
    if (a.closed != b.closed) return a.closed > b.closed;
    return a.reports.front().at_us > b.reports.front().at_us;
  });
  return out;
}

}  // namespace potamop::ranking
