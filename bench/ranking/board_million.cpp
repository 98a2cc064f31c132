// ranking_board_million --db URL [--entries N] [--runs R] [--spread year|day]
//                       [--hidden K]: the boards by kind and period, the
// players' pages and the feeds on a board of a million entries. The board is
// made in the scratch database named by URL, sqlite:FILE or postgresql://...
// (a board already there is removed first): the store creates its schema,
// then N entries (default 1,000,000) go in straight through SQL, spread over
// the year before 2026-12-17 12:00 JST (a Thursday), or all within that day
// (its first twelve hours) with --spread day, under 50,000 names, one in ten
// proven, one in K hidden by the operator (--hidden; none by default), with
// each entry's day and week, its rank among the equal scores of its kind
// and the counts as the store keeps them (SQLite: one transaction of
// prepared inserts; PostgreSQL: COPY; the indexes made once after). Then
// the store's own calls are timed R times each (default 200): median and
// 99th percentile; and the plan the database makes of each read is printed
// (SQLite's EXPLAIN QUERY PLAN, PostgreSQL's EXPLAIN ANALYZE). Prints
// figures; never fails on them.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ranking/board/clock.h"
#include "ranking/board/store.h"
#include "ranking/storage/board_sql.h"
#include "ranking/storage/open_store.h"

namespace {

using namespace potamop::ranking;
using Clock = std::chrono::steady_clock;

// Entries draw their name evenly from this many, so a million entries give a player about 20 each.
constexpr int kNames = 50000;
// Fixed, not read from the system clock: the rows are dated back from it and the timed reads ask
// for the day and week around it, so both agree whenever the bench is run.
constexpr const char* kNow = "2026-12-17T03:00:00Z";
// Spliced as it stands after IN in both databases' catalogue queries. A name the database does not
// have is simply not found; an index absent from this list stays in place during the load.
constexpr const char* kIndexes =
    "('entries_board', 'entries_kind', 'entries_day', 'entries_week', 'entries_recent', 'entries_player',"
    " 'entries_hidden')";

// Leaves through std::exit, so no local destructor runs and an open transaction is never
// committed.
[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "ranking_board_million: %s\n", message.c_str());
  std::exit(1);
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Numbers divisible by five get the Japanese name, the others the Latin one: 10 gives "ぽたもっぷ10",
// 11 gives "player11". A prefix search for "player" therefore passes over a fifth of the names.
std::string NameOf(int n) { return (n % 5 == 0 ? "ぽたもっぷ" : "player") + std::to_string(n); }

// How the board is made.
struct Shape {
  // Must not be 0, since MakeRows divides the time span by it; main raises smaller requests to
  // 1,000.
  std::int64_t entries = 1000000;
  bool one_day = false;     // all of them within the day of kNow
  std::int64_t hidden = 0;  // one in this many hidden by the operator; 0: none
};

// The entries in the order they were entered (their times rising), with
// the rank each takes among the equal scores of its kind.
struct Row {
  std::string name;
  std::int32_t score;
  bool proven;
  std::int64_t submitted;
  // Starts at 1 for the first entry of a given kind and score.
  std::int64_t tie;
  bool hidden;
  // The period numbers of `submitted`, stored with the row because this load bypasses the store.
  std::int64_t day, week;
};

// Hands each row to `take` as a temporary and keeps none, so memory does not grow with whole rows;
// `take` must copy whatever it needs later. The generator's seed is fixed, so the same shape gives
// the same rows to either database. The order of the draws is part of that: adding or moving one
// changes every row after it.
template <class Take>
void MakeRows(const Shape& shape, std::int64_t now_us, const Take& take) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::unordered_map<std::int64_t, std::int64_t> equals;  // by kind and score
  // In microseconds, like now_us. Twelve hours and not 24, because kNow is noon in Japan and a
  // longer span would reach into the day before.
  const std::int64_t span_us = shape.one_day ? 12LL * 3600 * 1000000 : 365LL * 86400 * 1000000;
  for (std::int64_t i = 0; i < shape.entries; ++i) {
    // Most games score a few hundred thousand, a few far more; scores go
    // by tens, so many are equal.
    const double drawn = -std::log(1.0 - unit(random)) * 20000.0;
    // An exponential draw with mean 20,000, then times ten: a draw of 0.5 gives 13,862.9, cut to
    // 13,862, so a score of 138,620. The cap comes before the cast because 200,000,000 times ten
    // is 2,000,000,000, which still fits 32 bits.
    const auto score = static_cast<std::int32_t>(std::min(drawn, 200000000.0)) * 10;
    const std::string name = NameOf(static_cast<int>(random() % kNames));
    const bool proven = random() % 10 == 0;
    // Kind and score share one key: a score of 500 counts under 1000 when typed and 1001 when
    // proven. A new key starts at 0, so its first entry gets 1. Hidden entries take a rank too,
    // since this runs before `hidden` is drawn.
    const std::int64_t tie = ++equals[std::int64_t{score} * 2 + (proven ? 1 : 0)];
    // With hidden at 0 the test stops before the remainder, which avoids a division by zero and
    // also draws no number; a board with --hidden thus differs from one without it in more than
    // this column.
    const bool hidden = shape.hidden > 0 && random() % shape.hidden == 0;
    // The step is rounded down before it is multiplied, so the times stay below now_us. For a
    // million entries over the year it is 31,536,000 microseconds, and the last entry falls about
    // 31.5 seconds before now.
    const std::int64_t at = now_us - span_us + i * (span_us / shape.entries);
    take(Row{name, score, proven, at, tie, hidden, PeriodNumber(Period::kDay, at),
             PeriodNumber(Period::kWeek, at)});
  }
}

// The board's secondary indexes as the store made them, dropped for the
// load and made again after it.
struct Indexes {
  // Parallel: definitions[i] is the CREATE INDEX statement of names[i].
  std::vector<std::string> names, definitions;
};

// The table must already exist with its indexes, since their definitions are read from it. They
// have to be read before the drop, which erases them from the catalogue.
void SeedSqlite(const std::string& file, const Shape& shape, std::int64_t now_us) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Die("cannot open " + file);
  auto exec = [&](const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Die(sql + ": " + error);
  };
  Indexes indexes;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(
        db,
        (std::string("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND name IN ") + kIndexes)
            .c_str(),
        -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
      indexes.names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
      indexes.definitions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
    }
    // Must come before the drops: SQLite refuses to drop an index while a SELECT is still active
    // on the connection.
    sqlite3_finalize(q);
  }
  // Has to precede BEGIN, as SQLite does not change this setting inside a transaction. It holds
  // for this connection only, so the store opened later commits with its own setting.
  exec("PRAGMA synchronous=OFF");
  exec("BEGIN");
  for (const std::string& name : indexes.names) exec("DROP INDEX " + name);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, tie,"
                         " hidden, day, week) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                         -1, &insert, nullptr) != SQLITE_OK) {
    Die(sqlite3_errmsg(db));
  }
  std::int64_t n = 0;
  auto t0 = Clock::now();
  MakeRows(shape, now_us, [&](const Row& r) {
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(insert, 1, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, r.score);
    sqlite3_bind_int64(insert, 3, r.proven ? 1 : 0);
    sqlite3_bind_int64(insert, 4, r.submitted);
    if (r.proven) {
      // The running number keeps the digests distinct.
      const std::string digest = "bench game " + std::to_string(n);
      // The copy is needed here: `digest` is gone at the end of this block, before the statement
      // is stepped.
      sqlite3_bind_text(insert, 5, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 6, 18000);
      sqlite3_bind_text(insert, 7, "bench", -1, SQLITE_STATIC);
    } else {
      // Bindings survive sqlite3_reset, so without these a typed entry would repeat the digest,
      // frames and rules of the last proven one.
      for (int i = 5; i <= 7; ++i) sqlite3_bind_null(insert, i);
    }
    sqlite3_bind_int64(insert, 8, r.tie);
    sqlite3_bind_int64(insert, 9, r.hidden ? 1 : 0);
    sqlite3_bind_int64(insert, 10, r.day);
    sqlite3_bind_int64(insert, 11, r.week);
    if (sqlite3_step(insert) != SQLITE_DONE) Die(sqlite3_errmsg(db));
    // A stepped statement takes no new bindings until it is reset.
    sqlite3_reset(insert);
    ++n;
  });
  sqlite3_finalize(insert);
  std::printf("  %lld entries inserted in %.0f ms\n", static_cast<long long>(n), Millis(Clock::now() - t0));
  t0 = Clock::now();
  for (const std::string& definition : indexes.definitions) exec(definition);
  // The rows went in past the store, so the counts are made here from the finished table, within
  // the same transaction, and a reader sees both or neither.
  exec(RecountSql());
  exec("COMMIT");
  std::printf("  %zu indexes and the per-score counts made in %.0f ms\n", indexes.names.size(),
              Millis(Clock::now() - t0));
  sqlite3_close(db);
}

// The three accepted states are a statement without rows, a query with rows and a COPY waiting for
// its data. A null result, as from a lost connection, reads as a fatal error and ends the program
// too. The caller owns the result and must PQclear it.
PGresult* PgRun(PGconn* pg, const std::string& sql) {
  PGresult* r = PQexec(pg, sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) {
    Die(sql + ": " + PQresultErrorMessage(r));
  }
  return r;
}

void SeedPostgres(const std::string& url, const Shape& shape, std::int64_t now_us) {
  PGconn* pg = PQconnectdb(url.c_str());
  if (PQstatus(pg) != CONNECTION_OK) Die(PQerrorMessage(pg));
  // Replaces libpq's default, which prints the server's notices on stderr.
  PQsetNoticeProcessor(
      pg, [](void*, const char*) {}, nullptr);
  Indexes indexes;
  {
    PGresult* r =
        PgRun(pg, std::string("SELECT indexname, indexdef FROM pg_indexes WHERE indexname IN ") + kIndexes);
    for (int i = 0; i < PQntuples(r); ++i) {
      indexes.names.emplace_back(PQgetvalue(r, i, 0));
      indexes.definitions.emplace_back(PQgetvalue(r, i, 1));
    }
    PQclear(r);
  }
  // Dropping an index is transactional in PostgreSQL: if the program dies before COMMIT, the
  // rollback brings the indexes back along with the empty table.
  PQclear(PgRun(pg, "BEGIN"));
  for (const std::string& name : indexes.names) PQclear(PgRun(pg, "DROP INDEX " + name));
  // From here until the copy is ended the connection expects data, so no other statement may be
  // run on it.
  PQclear(
      PgRun(pg,
            "COPY entries (name, score, verified, submitted, digest, frames, rules, tie, hidden, day, week)"
            " FROM STDIN"));
  std::int64_t n = 0;
  std::string chunk;
  auto t0 = Clock::now();
  MakeRows(shape, now_us, [&](const Row& r) {
    // COPY's text form: tabs between columns, a newline after each row, \N for NULL, in the order
    // of the column list above. The names and digests made here hold no tab, newline or backslash,
    // so nothing is escaped.
    chunk += r.name + '\t' + std::to_string(r.score) + '\t' + (r.proven ? "t" : "f") + '\t' +
             std::to_string(r.submitted) + '\t' +
             (r.proven ? "bench game " + std::to_string(n) + "\t18000\tbench" : "\\N\t\\N\t\\N") + '\t' +
             std::to_string(r.tie) + '\t' + (r.hidden ? "1" : "0") + '\t' + std::to_string(r.day) + '\t' +
             std::to_string(r.week) + '\n';
    ++n;
    // Sends the rows in pieces of a little over 1 MiB, which bounds the memory and keeps the size
    // within the int that libpq takes.
    if (chunk.size() > (1 << 20)) {
      if (PQputCopyData(pg, chunk.data(), static_cast<int>(chunk.size())) != 1) Die(PQerrorMessage(pg));
      chunk.clear();
    }
  });
  // The rest below the threshold goes out here. The null argument ends the copy as a success; a
  // message in its place would make the server reject it.
  if (PQputCopyData(pg, chunk.data(), static_cast<int>(chunk.size())) != 1 ||
      PQputCopyEnd(pg, nullptr) != 1) {
    Die(PQerrorMessage(pg));
  }
  // PQputCopyEnd reports only that the end was sent; whether the server accepted the rows is known
  // from this result. Reading on until null leaves the connection idle for the next statement.
  PGresult* copied = PQgetResult(pg);
  if (PQresultStatus(copied) != PGRES_COMMAND_OK) Die(PQresultErrorMessage(copied));
  PQclear(copied);
  while (PGresult* rest = PQgetResult(pg)) PQclear(rest);
  std::printf("  %lld entries copied in %.0f ms\n", static_cast<long long>(n), Millis(Clock::now() - t0));
  t0 = Clock::now();
  for (const std::string& definition : indexes.definitions) PQclear(PgRun(pg, definition));
  PQclear(PgRun(pg, RecountSql()));
  // Must precede the VACUUM statements, which PostgreSQL refuses inside a transaction block.
  PQclear(PgRun(pg, "COMMIT"));
  // As autovacuum would in a while: the planner's statistics, and the
  // visibility map that lets an index answer alone.
  PQclear(PgRun(pg, "VACUUM ANALYZE entries"));
  PQclear(PgRun(pg, "VACUUM ANALYZE board_counts"));
  std::printf("  %zu indexes, the per-score counts and VACUUM ANALYZE in %.0f ms\n", indexes.names.size(),
              Millis(Clock::now() - t0));
  PQfinish(pg);
}

// Times `runs` calls (the i-th given i) and prints their median and 99th
// percentile.
void Time(const char* what, int runs, const std::function<void(int)>& call) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    // Whatever the call returns is also destroyed within the measured time, while the bookkeeping
    // in `ms` is not measured.
    call(i);
    ms.push_back(Millis(Clock::now() - t0));
  }
  std::sort(ms.begin(), ms.end());
  // Needs at least one run, which main ensures. For an even number it takes the upper of the two
  // middle values: with 200 runs, index 100.
  const double median = ms[ms.size() / 2];
  // The smallest value that at least 99 in 100 runs do not exceed: 200 runs give 198, so index
  // 197; one run gives index 0.
  const double p99 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * runs)) - 1)];
  std::printf("  %-44s median %7.3f ms   p99 %7.3f ms\n", what, median, p99);
}

// The entry at `offset` places down all time's board of typed scores, as a
// cursor after it.
PageCursor CursorAt(const std::string& url, std::int64_t offset) {
  // `offset` counts from 1, so the entry at place 250,000 is reached by skipping 249,999. The id
  // settles equal scores entered at the same time, without which the row found could vary. The
  // proven flag is compared as a number in SQLite and as a boolean in PostgreSQL.
  const std::string sql = std::string("SELECT score, submitted, id FROM entries WHERE verified = ") +
                          (url.starts_with("sqlite:") ? "0" : "false") +
                          " AND hidden = 0 ORDER BY score DESC, submitted, id LIMIT 1 OFFSET " +
                          std::to_string(offset - 1);
  // Stays as it is when fewer than `offset` entries qualify, for instance when --hidden 1 hides
  // them all.
  PageCursor c{0, 0, 0, offset};
  if (url.starts_with("sqlite:")) {
    sqlite3* db = nullptr;
    // Seven is the length of "sqlite:"; the rest is the file's path.
    sqlite3_open(url.substr(7).c_str(), &db);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
    if (sqlite3_step(q) == SQLITE_ROW) {
      c = PageCursor{static_cast<std::int32_t>(sqlite3_column_int64(q, 0)), sqlite3_column_int64(q, 1),
                     sqlite3_column_int64(q, 2), offset};
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return c;
  }
  PGconn* pg = PQconnectdb(url.c_str());
  PGresult* r = PgRun(pg, sql);
  if (PQntuples(r) == 1) {
    c = PageCursor{static_cast<std::int32_t>(std::atoll(PQgetvalue(r, 0, 0))),
                   std::atoll(PQgetvalue(r, 0, 1)), std::atoll(PQgetvalue(r, 0, 2)), offset};
  }
  PQclear(r);
  PQfinish(pg);
  return c;
}

// For the printed line only: quotes inside a text are not doubled, and the statements get their
// values as parameters.
std::string Shown(const SqlValue& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (const auto* t = std::get_if<std::string>(&v)) return "'" + *t + "'";
  return "NULL";
}

// How the database plans each of the store's reads, with the values the
// store would bind.
void Explain(const std::string& url, const std::vector<SqlRead>& reads) {
  // The two reports differ in kind: SQLite describes its plan without running the read, while
  // ANALYZE makes PostgreSQL run it and report real times and row counts.
  const bool lite = url.starts_with("sqlite:");
  sqlite3* db = nullptr;
  PGconn* pg = nullptr;
  if (lite) {
    sqlite3_open(url.substr(7).c_str(), &db);
  } else {
    pg = PQconnectdb(url.c_str());
  }
  for (const SqlRead& read : reads) {
    std::string values;
    for (const SqlValue& v : read.parameters) values += (values.empty() ? "" : ", ") + Shown(v);
    std::printf("  -- %s (%s)\n", read.what, values.c_str());
    if (lite) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + read.sql).c_str(), -1, &q, nullptr) != SQLITE_OK) {
        Die(sqlite3_errmsg(db));
      }
      for (std::size_t i = 0; i < read.parameters.size(); ++i) {
        // SQLite numbers parameters from 1. A value that is neither a number nor a text is left
        // unbound, which SQLite reads as NULL.
        const int at = static_cast<int>(i) + 1;
        if (const auto* n = std::get_if<std::int64_t>(&read.parameters[i])) {
          sqlite3_bind_int64(q, at, *n);
        } else if (const auto* t = std::get_if<std::string>(&read.parameters[i])) {
          sqlite3_bind_text(q, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        }
      }
      std::unordered_map<int, int> depth;
      while (sqlite3_step(q) == SQLITE_ROW) {
        const int id = sqlite3_column_int(q, 0), parent = sqlite3_column_int(q, 1);
        // Each row names its parent, 0 at the top, and parents come before their children, so the
        // parent's depth is already known. A row 5 under 0 gets depth 0, a row 9 under 5 gets
        // depth 1 and is indented by two spaces.
        depth[id] = parent == 0 ? 0 : depth[parent] + 1;
        std::printf("     %*s%s\n", 2 * depth[id], "",
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 3)));
      }
      sqlite3_finalize(q);
      continue;
    }
    std::string sql = "EXPLAIN (ANALYZE, COSTS OFF) " + read.sql;
    // Turns ?1 into $1, PostgreSQL's form. Every question mark in the statement is changed, so a
    // read that used one for anything but a parameter could not pass through here.
    std::replace(sql.begin(), sql.end(), '?', '$');
    std::vector<std::string> texts;
    for (const SqlValue& v : read.parameters) {
      if (const auto* n = std::get_if<std::int64_t>(&v)) texts.push_back(std::to_string(*n));
      if (const auto* t = std::get_if<std::string>(&v)) texts.push_back(*t);
    }
    // Filled only once `texts` is complete, because a growing vector moves its strings and would
    // leave earlier pointers dangling.
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    // With no types given the server infers them from the statement; the values go as text and the
    // answer comes back as text.
    PGresult* r = PQexecParams(pg, sql.c_str(), static_cast<int>(pointers.size()), nullptr, pointers.data(),
                               nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) Die(read.what + std::string(": ") + PQresultErrorMessage(r));
    for (int i = 0; i < PQntuples(r); ++i) std::printf("     %s\n", PQgetvalue(r, i, 0));
    PQclear(r);
  }
  if (db != nullptr) sqlite3_close(db);
  if (pg != nullptr) PQfinish(pg);
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  Shape shape;
  int runs = 200;
  // Options are read in pairs of name and value; a lone last word is not looked at, so --db
  // without a value ends at the usage message.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") {
      url = argv[i + 1];
    } else if (a == "--entries") {
      // Text that is no number reads as 0 and so becomes 1,000 as well.
      shape.entries = std::max(1000LL, std::atoll(argv[i + 1]));
    } else if (a == "--runs") {
      // The lower bound keeps Time from indexing an empty list.
      runs = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
    } else if (a == "--spread" && (std::string(argv[i + 1]) == "year" || std::string(argv[i + 1]) == "day")) {
      // A value other than these two fails the test above and ends as an unknown option.
      shape.one_day = std::string(argv[i + 1]) == "day";
    } else if (a == "--hidden") {
      // A negative number counts as 0, none hidden.
      shape.hidden = std::max(0LL, std::atoll(argv[i + 1]));
    } else {
      Die("unknown option " + a);
    }
  }
  if (url.empty()) {
    Die("usage: ranking_board_million --db URL [--entries N] [--runs R] [--spread year|day] [--hidden K]");
  }
  const bool lite = url.starts_with("sqlite:");
  const std::int64_t now = ParseUtcInstant(kNow).value();

  std::printf(
      "%s: %lld entries %s %s, %d names, one in ten proven, %s\n", lite ? "SQLite" : "PostgreSQL",
      static_cast<long long>(shape.entries), shape.one_day ? "in the day before" : "over the year before",
      kNow, kNames,
      shape.hidden > 0 ? ("one in " + std::to_string(shape.hidden) + " hidden").c_str() : "none hidden");
  // A board already there (of an earlier run) goes first.
  if (lite) {
    // The write-ahead log and its shared-memory file belong to the old database and must go with
    // it. A file that is not there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((url.substr(7) + suffix).c_str());
  } else {
    PGconn* pg = PQconnectdb(url.c_str());
    if (PQstatus(pg) != CONNECTION_OK) Die(PQerrorMessage(pg));
    PQsetNoticeProcessor(
        pg, [](void*, const char*) {}, nullptr);
    PQclear(
        PgRun(pg,
              "DROP TABLE IF EXISTS entries, board_counts, recent_submissions, ranking_schema, board_keys,"
              " banned_names, moderation_log, reports"));
    PQfinish(pg);
  }
  try {
    // Let go at once, so that this store is not holding the database while the seeding drops its
    // indexes.
    OpenStore(url).reset();  // the schema, as the server makes it
  } catch (const StoreError& e) {
    Die(e.what());
  }
  if (lite) {
    SeedSqlite(url.substr(7), shape, now);
  } else {
    SeedPostgres(url, shape, now);
  }

  std::unique_ptr<Store> store = OpenStore(url);
  // A quarter of the board, at most 500,000: a million entries give 250,000, and the cap is met
  // from two million. As about nine in ten entries are typed, a typed entry stands that deep
  // unless many are hidden.
  const std::int64_t deep_offset = std::min<std::int64_t>(500000, shape.entries / 4);
  const PageCursor deep = CursorAt(url, deep_offset);
  // Seeded, so each execution asks for the same sequence of names, prefixes and ids.
  std::mt19937 random(17);
  std::printf("the store's calls, %d runs each (a fresh name or prefix each run):\n", runs);
  for (const Kind kind : {Kind::kProven, Kind::kTyped}) {
    for (const Period period : {Period::kDay, Period::kWeek, Period::kAll}) {
      const BoardQuery query{kind, period, now, 100, std::nullopt};
      // Read once outside the timing, for the total that labels the figures and sets the page
      // length expected below.
      const BoardPage first = store->Board(query);
      const std::string what = std::string("Board: ") + std::string(KindName(kind)) + ", " +
                               (period == Period::kAll   ? "all time"
                                : period == Period::kDay ? "the day"
                                                         : "the week") +
                               "'s first page (of " + std::to_string(first.total) + ")";
      Time(what.c_str(), runs, [&](int) {
        // Checks that each timed call returned a full page, or the whole board where it holds
        // fewer than 100 entries.
        if (store->Board(query).entries.size() != std::min<std::size_t>(100, first.total))
          Die("a short page");
      });
    }
  }
  const BoardPage deep_page = store->Board(BoardQuery{Kind::kTyped, Period::kAll, now, 100, deep});
  std::printf("  (the deep page's first place: %lld, after the cursor's %lld)\n",
              static_cast<long long>(deep_page.entries.empty() ? 0 : deep_page.entries[0].place),
              static_cast<long long>(deep_offset));
  const std::string deep_what =
      "Board: typed, all time's page at " + std::to_string(deep_offset) + " by its cursor";
  Time(deep_what.c_str(), runs, [&](int) {
    store->Board(BoardQuery{Kind::kTyped, Period::kAll, now, 100, deep});
  });
  for (const Period period : {Period::kDay, Period::kWeek}) {
    // The cursor comes from a first page read outside the timing, so only the second page's read
    // is measured.
    const auto next = store->Board(BoardQuery{Kind::kTyped, period, now, 100, std::nullopt}).next;
    Time(period == Period::kDay ? "Board: typed, the day's 2nd page by its cursor"
                                : "Board: typed, the week's 2nd page by its cursor",
         runs, [&](int) {
           store->Board(BoardQuery{Kind::kTyped, period, now, 100, next});
         });
  }
  // Summed over the runs for the average below; names without entries count as 0, which pulls it
  // down on a small board.
  std::size_t listed = 0;
  Time("PlayerEntries: a player's first page of 100", runs, [&](int) {
    listed +=
        store->PlayerEntries(NameOf(static_cast<int>(random() % kNames)), 100, std::nullopt).entries.size();
  });
  std::printf("  (%.1f entries a player's page, on average)\n", static_cast<double>(listed) / runs);
  Time("PlayerSummary", runs,
       [&](int) { store->PlayerSummary(NameOf(static_cast<int>(random() % kNames))); });
  // Three digits from 100 to 999 leave more matches than the 20 asked for: "player123" begins 89
  // names, itself, 8 of four digits and 80 of five, those divisible by five being Japanese.
  Time("NamesStartingWith: 'player' and 3 digits, 20", runs,
       [&](int) { store->NamesStartingWith("player" + std::to_string(100 + random() % 900), 20); });
  Time("Recent: the newest 50 proven of all time", runs,
       [&](int) { store->Recent(Kind::kProven, Period::kAll, now, 50); });
  Time("Recent: the newest 50 typed of the day", runs,
       [&](int) { store->Recent(Kind::kTyped, Period::kDay, now, 50); });
  Time("Top(proven, 100), as /api/top", runs, [&](int) { store->Top(Kind::kProven, 100); });
  // Counts on the ids running from 1 to the number of entries, the table being newly made and
  // filled once.
  Time("Find: an entry's page", runs, [&](int) { store->Find(1 + random() % shape.entries); });
  store.reset();

  std::printf("the plans:\n");
  // 12345 is divisible by five, so the player's reads are planned for a Japanese name, while the
  // prefix search gets a Latin one.
  Explain(url, BoardReads(lite ? SqliteDialect() : PostgresDialect(), now, deep, NameOf(12345), "player123"));
  return 0;
}
