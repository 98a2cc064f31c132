// The board's storage on its own: places against a plain sort of the same
// entries, boards of older schemas brought up to date, digests, racing
// submissions sharing commits, a database failing under waiting callers,
// the pool once the database was read-only for a while, the boards of a
// Japanese day and week and their pages, players' entries, names and feeds. On SQLite, or on
// PostgreSQL when POTAMOP_RANKING_TEST_DB names one.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "ranking/board/clock.h"
#include "ranking/board/store.h"
#include "ranking/storage/board_sql.h"
#include "ranking/storage/open_store.h"
#include "records/sha256.h"
#include "records/verify.h"
#include "tests/ranking/game_records.h"

namespace potamop::ranking {
namespace {

const char* PostgresUrl() {
  const char* url = std::getenv("POTAMOP_RANKING_TEST_DB");
  return url != nullptr && *url != '\0' ? url : nullptr;
}

// Plain SQL on the test's database, beside the store.
class RawDb {
 public:
  explicit RawDb(const std::string& url) {
    if (url.starts_with("sqlite:")) {
      EXPECT_EQ(sqlite3_open(url.substr(7).c_str(), &lite_), SQLITE_OK);
    } else {
      pg_ = PQconnectdb(url.c_str());
      EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
      PQsetNoticeProcessor(
          pg_, [](void*, const char*) {}, nullptr);
    }
  }
  ~RawDb() {
    sqlite3_close(lite_);
    if (pg_ != nullptr) PQfinish(pg_);
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // The first column of the first row, or -1 when there is none.
  std::int64_t Query(const std::string& sql) {
    std::int64_t value = -1;
    if (lite_ != nullptr) {
      char* error = nullptr;
      auto first = [](void* out, int, char** row, char**) {
        if (row[0] != nullptr) *static_cast<std::int64_t*>(out) = std::stoll(row[0]);
        return 0;
      };
      EXPECT_EQ(sqlite3_exec(lite_, sql.c_str(), first, &value, &error), SQLITE_OK) << sql << ": " << error;
      sqlite3_free(error);
      return value;
    }
    PGresult* r = PQexec(pg_, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQresultErrorMessage(r);
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) value = std::stoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    return value;
  }

  // How the database would run `read`, one line a step: SQLite's EXPLAIN
  // QUERY PLAN, PostgreSQL's EXPLAIN with sequential scans put off, so that
  // one shows only where no index serves (an empty table is scanned fastest).
  std::vector<std::string> Plan(const SqlRead& read) {
    std::vector<std::string> lines;
    if (lite_ != nullptr) {
      sqlite3_stmt* q = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(lite_, ("EXPLAIN QUERY PLAN " + read.sql).c_str(), -1, &q, nullptr),
                SQLITE_OK)
          << sqlite3_errmsg(lite_);
      for (std::size_t i = 0; i < read.parameters.size(); ++i) {
        if (const auto* n = std::get_if<std::int64_t>(&read.parameters[i])) {
          sqlite3_bind_int64(q, static_cast<int>(i) + 1, *n);
        } else if (const auto* t = std::get_if<std::string>(&read.parameters[i])) {
          sqlite3_bind_text(q, static_cast<int>(i) + 1, t->c_str(), -1, SQLITE_TRANSIENT);
        }
      }
      while (sqlite3_step(q) == SQLITE_ROW)
        lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 3)));
      sqlite3_finalize(q);
      return lines;
    }
    Query("SET enable_seqscan = off");
    std::string sql = "EXPLAIN (COSTS OFF) " + read.sql;
    std::replace(sql.begin(), sql.end(), '?', '$');
    std::vector<std::string> values;
    for (const SqlValue& v : read.parameters) {
      if (const auto* n = std::get_if<std::int64_t>(&v)) values.push_back(std::to_string(*n));
      if (const auto* t = std::get_if<std::string>(&v)) values.push_back(*t);
    }
    std::vector<const char*> pointers;
    for (const std::string& v : values) pointers.push_back(v.c_str());
    PGresult* r = PQexecParams(pg_, sql.c_str(), static_cast<int>(pointers.size()), nullptr, pointers.data(),
                               nullptr, nullptr, 0);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << read.what << ": " << PQresultErrorMessage(r);
    for (int i = 0; i < PQntuples(r); ++i) lines.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    return lines;
  }

 private:
  sqlite3* lite_ = nullptr;
  PGconn* pg_ = nullptr;
};

// Every writer of the board waits while this holds the database's write lock
// (SQLite) or the counts' table (PostgreSQL), so that submissions pile up
// behind it and go in together once it lets go.
class WritesHeld {
 public:
  explicit WritesHeld(const std::string& url) : db_(url) {
    if (url.starts_with("sqlite:")) {
      db_.Query("BEGIN IMMEDIATE");
    } else {
      db_.Query("BEGIN");
      db_.Query("LOCK TABLE board_counts IN EXCLUSIVE MODE");
    }
  }
  ~WritesHeld() { Release(); }
  WritesHeld(const WritesHeld&) = delete;
  WritesHeld& operator=(const WritesHeld&) = delete;
  // Runs `sql` in the holding transaction.
  void Query(const std::string& sql) { db_.Query(sql); }
  void Release() {
    if (held_) db_.Query("COMMIT");
    held_ = false;
  }

 private:
  RawDb db_;
  bool held_ = true;
};

// The indexes the fifth schema added.
constexpr const char* kVersion5Indexes[] = {"entries_time", "entries_player", "entries_proven"};

std::size_t CountIndexes(const std::string& url) {
  std::string names;
  for (const char* index : kVersion5Indexes) names += std::string(names.empty() ? "'" : ", '") + index + "'";
  return static_cast<std::size_t>(RawDb(url).Query(
      url.starts_with("sqlite:")
          ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN (" + names + ")"
          : "SELECT COUNT(*) FROM pg_indexes WHERE indexname IN (" + names + ")"));
}

// Long enough for threads started now to be waiting on the store.
void LetThemQueue() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The board by brute force: every entry kept, sorted when asked.
struct Board {
  struct Row {
    std::int64_t id;
    std::int32_t score;
    std::int64_t submitted;
  };
  std::vector<Row> rows;

  static bool Before(const Row& a, const Row& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.submitted != b.submitted) return a.submitted < b.submitted;
    return a.id < b.id;
  }
  // As a new entry goes in: never dated before the latest of its score.
  void Enter(std::int64_t id, std::int32_t score, std::int64_t submitted) {
    for (const Row& r : rows) {
      if (r.score == score) submitted = std::max(submitted, r.submitted);
    }
    rows.push_back({id, score, submitted});
  }
  std::vector<Row> Order() const {
    std::vector<Row> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), Before);
    return sorted;
  }
  std::int64_t PlaceOf(std::int64_t id) const {
    const auto self = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
    return 1 + std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return Before(r, *self); });
  }
};

Submission Typed(std::int32_t score, std::int64_t submitted) {
  return Submission{"p", score, false, submitted, {}, 0, {}, {}, {}, {}};
}

Submission Proven(std::int32_t score, std::int64_t submitted, std::string digest) {
  return Submission{"p", score, true, submitted, std::move(digest), 600, "r1", {}, {}, {}};
}

Submission WithRecord(Submission s, std::string record) {
  s.record = std::move(record);
  return s;
}

// The whole board as the store has it: order, times and every place.
void ExpectBoard(Store& store, const Board& board) {
  const std::vector<Board::Row> order = board.Order();
  const std::vector<Entry> top = store.Top(static_cast<std::int64_t>(order.size()) + 5);
  ASSERT_EQ(top.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE("place " + std::to_string(i + 1));
    EXPECT_EQ(top[i].id, order[i].id);
    EXPECT_EQ(top[i].score, order[i].score);
    EXPECT_EQ(top[i].submitted_us, order[i].submitted);
    EXPECT_EQ(store.PlaceOf(order[i].id), static_cast<std::int64_t>(i + 1));
  }
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "potamop-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A database with no board in it yet.
  std::string EmptyDatabase() {
    if (const char* url = PostgresUrl()) {
      RawDb(url).Query("DROP TABLE IF EXISTS entries, board_counts, recent_submissions, ranking_schema");
      return url;
    }
    return "sqlite:" + dir_ + "/board" + std::to_string(++databases_) + ".db";
  }

  std::string dir_;
  int databases_ = 0;
};

TEST_F(StoreTest, PlacesMatchAPlainSortOfTheBoard) {
  const std::int32_t kMax = 2147483647;
  // Either side of bucket edges at each level: the first, the second and
  // the last bucket's edge of each.
  std::vector<std::int32_t> edges = {0, 1, kMax - 1, kMax};
  for (const int shift : {8, 16, 24}) {
    for (const std::int64_t bucket : {std::int64_t{1}, std::int64_t{2}, std::int64_t{kMax} >> shift}) {
      for (const int step : {-1, 0, 1}) edges.push_back(static_cast<std::int32_t>((bucket << shift) + step));
    }
  }
  std::vector<std::pair<std::int32_t, std::int64_t>> at_edges;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    at_edges.emplace_back(edges[(i * 7) % edges.size()], 1000 + static_cast<std::int64_t>(i));
  }
  // Scores near the edges, with a clock that jitters back and forth.
  std::vector<std::pair<std::int32_t, std::int64_t>> mixed;
  std::mt19937 random(12345);
  for (int i = 0; i < 300; ++i) {
    const std::int64_t edge = edges[random() % edges.size()];
    const std::int64_t score = std::clamp<std::int64_t>(edge + static_cast<int>(random() % 5) - 2, 0, kMax);
    mixed.emplace_back(static_cast<std::int32_t>(score), 5000 + i * 10 - static_cast<int>(random() % 40));
  }

  const struct {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int64_t>> adds;  // score, submitted
  } cases[] = {
      {"equal scores at one instant", {{7, 1000}, {7, 1000}, {7, 1000}, {7, 1000}, {7, 1000}}},
      {"a clock stepping back",
       {{7, 1000}, {7, 500}, {7, 2000}, {7, 1500}, {8, 100}, {6, 3000}, {7, 1}, {8, 50}, {6, 2999}}},
      {"the lowest and highest scores",
       {{0, 10}, {kMax, 20}, {0, 5}, {kMax, 5}, {1, 30}, {kMax - 1, 40}, {0, 50}, {kMax, 60}}},
      {"bucket edges", at_edges},
      {"a long mixed board", mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = OpenStore(EmptyDatabase());
    Board board;
    for (const auto& [score, submitted] : c.adds) {
      const auto placed = store->Add(Typed(score, submitted));
      ASSERT_TRUE(placed.has_value());
      board.Enter(placed->id, score, submitted);
      ASSERT_EQ(placed->place, board.PlaceOf(placed->id)) << "score " << score << " at " << submitted;
    }
    ExpectBoard(*store, board);
    EXPECT_EQ(store->PlaceOf(board.rows.back().id + 1000), std::nullopt);
  }
}

TEST_F(StoreTest, AFirstSchemaBoardKeepsEveryPlace) {
  const std::string url = EmptyDatabase();
  const bool postgres = PostgresUrl() != nullptr;
  // The board as the first schema kept it, equal scores entered out of
  // their times' order included.
  const std::vector<std::pair<std::int32_t, std::int64_t>> rows = {
      {500, 3000}, {500, 1000}, {500, 2000}, {0, 10},        {0, 10},         {0, 5},     {256, 7},
      {255, 7},    {65536, 9},  {65535, 9},  {16777216, 11}, {2147483647, 1}, {500, 1000}};
  Board board;
  {
    RawDb raw(url);
    raw.Query("CREATE TABLE ranking_schema (version INTEGER NOT NULL)");
    raw.Query(postgres ? "CREATE TABLE entries (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                         " name TEXT NOT NULL, score INTEGER NOT NULL CHECK (score >= 0),"
                         " verified BOOLEAN NOT NULL, submitted BIGINT NOT NULL, digest TEXT UNIQUE,"
                         " frames BIGINT, rules TEXT)"
                       : "CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                         " score INTEGER NOT NULL CHECK (score >= 0), verified INTEGER NOT NULL,"
                         " submitted BIGINT NOT NULL, digest TEXT UNIQUE, frames BIGINT, rules TEXT)");
    raw.Query("CREATE INDEX entries_board ON entries (score DESC, submitted, id)");
    raw.Query("INSERT INTO ranking_schema (version) VALUES (1)");
    const std::string no = postgres ? "false" : "0";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      raw.Query("INSERT INTO entries (id, name, score, verified, submitted) VALUES (" +
                std::to_string(i + 1) + ", 'old', " + std::to_string(rows[i].first) + ", " + no + ", " +
                std::to_string(rows[i].second) + ")");
      board.rows.push_back({static_cast<std::int64_t>(i + 1), rows[i].first, rows[i].second});
    }
    if (postgres) raw.Query("SELECT setval(pg_get_serial_sequence('entries', 'id'), 100)");
  }

  auto store = OpenStore(url);
  ExpectBoard(*store, board);
  EXPECT_EQ(RawDb(url).Query("SELECT MAX(version) FROM ranking_schema"), kSchemaVersion);
  // New entries go in among the old ones, an equal score before the latest
  // of its score's time included.
  for (const auto& [score, submitted] : std::vector<std::pair<std::int32_t, std::int64_t>>{
           {500, 1500}, {500, 4000}, {0, 1}, {256, 8}, {65535, 1}, {70000, 1}}) {
    const auto placed = store->Add(Typed(score, submitted));
    ASSERT_TRUE(placed.has_value());
    board.Enter(placed->id, score, submitted);
    EXPECT_EQ(placed->place, board.PlaceOf(placed->id)) << "score " << score;
  }
  ExpectBoard(*store, board);
  // Opened again: nothing is migrated twice.
  store.reset();
  store = OpenStore(url);
  ExpectBoard(*store, board);
}

// A board of the sixth schema, its records' digests taken the old way:
// brought up to date, each readable record gets the game's digest as it is
// taken now, its bytes' hash and its start; of two records of one game the
// first takes the digest; an unreadable one keeps its own; every entry keeps
// its place.
TEST_F(StoreTest, ASixthSchemaBoardTakesTheGamesDigestsAsTheyAreTakenNow) {
  const std::string url = EmptyDatabase();
  const std::string game = testing::GameRecord(31, 300), again = game + std::string();
  ASSERT_FALSE(game.empty());
  {
    auto store = OpenStore(url);
    ASSERT_TRUE(store->Add(WithRecord(Proven(900, 1, "old digest 1"), game)));
    ASSERT_TRUE(store->Add(WithRecord(Proven(900, 2, "old digest 2"), again)));
    ASSERT_TRUE(store->Add(WithRecord(Proven(800, 3, "old digest 3"), "not a record")));
  }
  {
    RawDb raw(url);
    for (const char* index : {"entries_sent", "entries_start"}) raw.Query(std::string("DROP INDEX ") + index);
    for (const char* column : {"sent", "start_seed"})
      raw.Query(std::string("ALTER TABLE entries DROP COLUMN ") + column);
    raw.Query("UPDATE ranking_schema SET version = 6");
  }
  auto store = OpenStore(url);
  const records::Identity identity = records::IdentifyRecord(game, records::kMaxFrames);
  ASSERT_TRUE(identity.readable) << identity.reason;
  EXPECT_EQ(store->Find(1)->digest, identity.digest);
  EXPECT_EQ(store->Find(2)->digest, "old digest 2");
  EXPECT_EQ(store->Find(3)->digest, "old digest 3");
  EXPECT_TRUE(store->HasDigest(identity.digest));
  const auto hash = records::Sha256(game);
  EXPECT_TRUE(store->HasSent(base::Hex(hash.data(), hash.size())));
  EXPECT_EQ(store->StartedFrom(31, 8).size(), 2u) << "both copies of game 31 start from its generator";
  EXPECT_EQ(store->PlaceOf(1), 1);
  EXPECT_EQ(store->PlaceOf(3), 3);
}

TEST_F(StoreTest, ADigestIsOnTheBoardOnceAndARepeatLeavesNoTrace) {
  auto store = OpenStore(EmptyDatabase());
  EXPECT_FALSE(store->HasDigest("abc"));
  ASSERT_TRUE(store->Add(Typed(100, 1)).has_value());
  EXPECT_FALSE(store->HasDigest(""));  // a typed entry has no game
  const auto first = store->Add(Proven(100, 2, "abc"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->place, 2);
  EXPECT_TRUE(store->HasDigest("abc"));
  EXPECT_FALSE(store->HasDigest("abd"));
  EXPECT_EQ(store->Add(Proven(100, 3, "abc")), std::nullopt);
  // The repeat counted nowhere: the next equal score is third, not fourth.
  const auto next = store->Add(Typed(100, 4));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->place, 3);
  EXPECT_EQ(store->PlaceOf(next->id), 3);
}

// A proven entry keeps its record's bytes exactly as they were sent, whatever
// they hold; a typed entry, or a proven one entered without them, has none.
TEST_F(StoreTest, AnEntryKeepsItsRecordAsSentAndTellsAllTheBoardKnowsOfIt) {
  auto store = OpenStore(EmptyDatabase());
  std::string every_byte;
  for (int i = 0; i < 512; ++i) every_byte += static_cast<char>(i % 256);
  std::string largest(1 << 20, '\0');
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<char>((i * 7919) >> 5);
  const struct {
    const char* what;
    Submission sent;
  } cases[] = {
      {"typed", Typed(300, 1)},
      {"every byte value, a NUL first", WithRecord(Proven(500, 2, "game a"), every_byte)},
      {"a record of 1 MiB", WithRecord(Proven(400, 3, "game b"), largest)},
      {"proven without its bytes", Proven(500, 4, "game c")},
  };
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) {
    const auto placed = store->Add(c.sent);
    ASSERT_TRUE(placed.has_value()) << c.what;
    ids.push_back(placed->id);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Submission& sent = cases[i].sent;
    const auto found = store->Find(ids[i]);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->entry.id, ids[i]);
    EXPECT_EQ(found->entry.name, sent.name);
    EXPECT_EQ(found->entry.score, sent.score);
    EXPECT_EQ(found->entry.verified, sent.verified);
    EXPECT_EQ(found->place, store->PlaceOf(ids[i]));
    EXPECT_EQ(found->digest, sent.digest);
    EXPECT_EQ(found->frames, sent.frames);
    EXPECT_EQ(found->rules, sent.rules);
    EXPECT_EQ(found->has_record, !sent.record.empty());
    const auto bytes = store->RecordBytes(ids[i]);
    if (sent.record.empty()) {
      EXPECT_EQ(bytes, std::nullopt);
    } else {
      ASSERT_TRUE(bytes.has_value());
      EXPECT_TRUE(*bytes == sent.record) << "the bytes came back changed, " << bytes->size() << " of them";
    }
  }
  // The places as the board stands now: the second proven 500 came later.
  EXPECT_EQ(store->Find(ids[1])->place, 1);
  EXPECT_EQ(store->Find(ids[3])->place, 2);
  for (const std::int64_t missing : {std::int64_t{0}, std::int64_t{-1}, ids.back() + 1, INT64_MAX}) {
    EXPECT_EQ(store->Find(missing), std::nullopt) << missing;
    EXPECT_EQ(store->RecordBytes(missing), std::nullopt) << missing;
  }
}

TEST_F(StoreTest, RacingSubmissionsKeepExactPlacesAndOneCopyOfAGame) {
  auto store = OpenStore(EmptyDatabase());
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::vector<Placed>> placed(kThreads);
  std::vector<int> entered(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Few scores, so the same counts are wanted at once; each thread's
        // clock runs behind the others'.
        const std::int32_t score = std::array<std::int32_t, 4>{0, 255, 256, 16777216}[(i + t) % 4];
        if (auto p = store->Add(Typed(score, 1000 + i - 50 * t))) placed[t].push_back(*p);
        if (i == kEach / 2 && store->Add(Proven(777, 1, "the same game"))) ++entered[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();

  int copies = 0;
  for (int n : entered) copies += n;
  EXPECT_EQ(copies, 1);
  const std::vector<Entry> top = store->Top(1000);
  ASSERT_EQ(top.size(), static_cast<std::size_t>(kThreads * kEach + 1));
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(store->PlaceOf(top[i].id), static_cast<std::int64_t>(i + 1));
    // Equal scores stand in the order they were entered in.
    if (i > 0 && top[i - 1].score == top[i].score) {
      EXPECT_LT(top[i - 1].id, top[i].id);
    }
  }
  // A place can only fall as entries come after it.
  for (const auto& mine : placed) {
    for (const Placed& p : mine) EXPECT_LE(p.place, store->PlaceOf(p.id).value_or(0));
  }
}

// Many submissions at once share commits: each still gets an id of its own
// and exactly the place a lone submission would have had at its turn.
TEST_F(StoreTest, ConcurrentSubmissionsGetTheirOwnIdsAndExactPlaces) {
  auto store = OpenStore(EmptyDatabase());
  constexpr int kThreads = 32;
  constexpr int kEach = 12;
  struct Added {
    Placed placed;
    std::int32_t score;
    std::int64_t submitted;
  };
  std::vector<std::vector<Added>> added(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Few scores and clocks that disagree: equal scores meet in one
        // commit, dated out of order.
        const std::int32_t score = std::array<std::int32_t, 5>{0, 7, 255, 256, 16777216}[(i * 3 + t) % 5];
        const std::int64_t submitted = 1000 + i * 10 - (t % 7) * 25;
        if (auto p = store->Add(Typed(score, submitted))) added[t].push_back({*p, score, submitted});
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<Added> all;
  for (const auto& mine : added) all.insert(all.end(), mine.begin(), mine.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  std::sort(all.begin(), all.end(), [](const Added& a, const Added& b) { return a.placed.id < b.placed.id; });
  // Entered in the order of their ids: each place as the board stood then.
  Board board;
  std::set<std::int64_t> ids;
  for (const Added& a : all) {
    EXPECT_TRUE(ids.insert(a.placed.id).second) << "id " << a.placed.id << " twice";
    board.Enter(a.placed.id, a.score, a.submitted);
    EXPECT_EQ(a.placed.place, board.PlaceOf(a.placed.id)) << "id " << a.placed.id;
  }
  ExpectBoard(*store, board);
}

// Copies of one game waiting together for one commit: one goes in, the
// others are refused and leave no trace, and the typed scores beside them
// all go in.
TEST_F(StoreTest, OneCopyOfAGameGoesInFromOneCommit) {
  const std::string url = EmptyDatabase();
  auto store = OpenStore(url);
  Board board;
  std::vector<std::future<std::optional<Placed>>> first, copies, typed;
  {
    WritesHeld held(url);
    // The first commit waits on the held database; everything after it
    // gathers for the next one.
    first.push_back(std::async(std::launch::async, [&] { return store->Add(Typed(50, 1)); }));
    LetThemQueue();
    for (int i = 0; i < 6; ++i) {
      copies.push_back(
          std::async(std::launch::async, [&] { return store->Add(Proven(100, 2, "one game")); }));
      typed.push_back(std::async(std::launch::async, [&, i] { return store->Add(Typed(100, 3 + i)); }));
    }
    LetThemQueue();
  }
  std::vector<std::pair<Placed, std::int64_t>> entered;  // with its time
  const auto p = first[0].get();
  ASSERT_TRUE(p.has_value());
  entered.push_back({*p, 1});
  int in = 0;
  for (auto& c : copies) {
    if (const auto placed = c.get()) entered.push_back({*placed, 2}), ++in;
  }
  EXPECT_EQ(in, 1);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto placed = typed[i].get();
    ASSERT_TRUE(placed.has_value());
    entered.push_back({*placed, 3 + static_cast<std::int64_t>(i)});
  }
  std::sort(entered.begin(), entered.end(),
            [](const auto& a, const auto& b) { return a.first.id < b.first.id; });
  for (const auto& [placed, submitted] : entered) {
    board.Enter(placed.id, placed.id == p->id ? 50 : 100, submitted);
    EXPECT_EQ(placed.place, board.PlaceOf(placed.id));
  }
  ExpectBoard(*store, board);
  EXPECT_TRUE(store->HasDigest("one game"));
}

// The database failing under a crowd of waiting submissions: every one of
// them is answered with a StoreError, none is left waiting.
TEST_F(StoreTest, EveryWaitingSubmissionHearsOfAFailedCommit) {
  const std::string url = EmptyDatabase();
  auto store = OpenStore(url);
  ASSERT_TRUE(store->Add(Typed(1, 1)).has_value());
  std::vector<std::future<bool>> waiting;
  {
    WritesHeld held(url);
    for (int i = 0; i < 12; ++i) {
      waiting.push_back(std::async(std::launch::async, [&, i] {
        try {
          store->Add(Typed(i, 2));
        } catch (const StoreError&) {
          return true;
        }
        return false;
      }));
    }
    LetThemQueue();
    // The board goes from under them.
    held.Query("DROP TABLE entries");
    held.Query("DROP TABLE board_counts");
  }
  for (auto& w : waiting) {
    ASSERT_EQ(w.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(w.get());
  }
}

// A board of the second, third or fourth schema gains what came after (the
// submissions' count, the records' bytes, the indexes of the periods, the
// players and the feeds) and keeps every place, its proven entries without
// their records; a board of a schema newer than this server's is left alone.
TEST_F(StoreTest, AnOlderSchemaBoardIsBroughtUpToDateAndANewerOneRefused) {
  for (const int version : {2, 3, 4, kSchemaVersion + 1}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string url = EmptyDatabase();
    Board board;
    std::int64_t proven_id = 0;
    {
      auto store = OpenStore(url);
      for (const auto& [score, submitted] :
           std::vector<std::pair<std::int32_t, std::int64_t>>{{5, 1}, {300, 2}, {5, 1}, {70000, 3}, {0, 4}}) {
        const auto placed = store->Add(Typed(score, submitted));
        ASSERT_TRUE(placed.has_value());
        board.Enter(placed->id, score, submitted);
      }
      const auto placed = store->Add(WithRecord(Proven(300, 5, "old game"), "old bytes"));
      ASSERT_TRUE(placed.has_value());
      board.Enter(placed->id, 300, 5);
      proven_id = placed->id;
    }
    {
      RawDb raw(url);
      // The fourth schema added only the records' bytes, the third only the
      // count of recent submissions.
      if (version <= 3) raw.Query("ALTER TABLE entries DROP COLUMN record");
      if (version == 2) raw.Query("DROP TABLE recent_submissions");
      if (version <= 4) {
        for (const char* index : kVersion5Indexes) raw.Query(std::string("DROP INDEX ") + index);
      }
      raw.Query("UPDATE ranking_schema SET version = " + std::to_string(version));
    }
    if (version > kSchemaVersion) {
      EXPECT_THROW(OpenStore(url), StoreError);
      EXPECT_EQ(RawDb(url).Query("SELECT MAX(version) FROM ranking_schema"), version);
      continue;
    }
    auto store = OpenStore(url);
    EXPECT_EQ(RawDb(url).Query("SELECT MAX(version) FROM ranking_schema"), kSchemaVersion);
    ExpectBoard(*store, board);
    EXPECT_TRUE(store->CountSubmission("192.0.2.7", 1000, 60'000'000, 1));
    EXPECT_FALSE(store->CountSubmission("192.0.2.7", 2000, 60'000'000, 1));
    const auto old = store->Find(proven_id);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->digest, "old game");
    // Records were kept from the fourth schema on.
    EXPECT_EQ(old->has_record, version >= 4);
    EXPECT_EQ(store->RecordBytes(proven_id),
              version >= 4 ? std::optional<std::string>("old bytes") : std::nullopt);
    const auto placed = store->Add(WithRecord(Proven(1, 6, "new game"), "new bytes"));
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(store->RecordBytes(placed->id), "new bytes");
    EXPECT_EQ(CountIndexes(url), std::size(kVersion5Indexes));
    const BoardPage page = store->Board(BoardQuery{Period::kAll, 10, 3, std::nullopt});
    ASSERT_EQ(page.entries.size(), 3u);
    EXPECT_EQ(page.total, 7);
    EXPECT_EQ(store->PlayerSummary("p").entries, 7);
  }
}

// Two servers on one database count one client's submissions together,
// each client apart, over a sliding minute.
TEST_F(StoreTest, TwoStoresOnOneDatabaseShareTheSubmissionCount) {
  const std::string url = EmptyDatabase();
  auto one = OpenStore(url);
  auto two = OpenStore(url);
  constexpr std::int64_t kMinute = 60'000'000, kStart = 1'000'000'000'000;
  for (int i = 0; i < 30; ++i) {
    Store& store = i % 2 == 0 ? *one : *two;
    ASSERT_TRUE(store.CountSubmission("2001:db8::/64", kStart + i * 1000, kMinute, 30)) << i;
  }
  EXPECT_FALSE(one->CountSubmission("2001:db8::/64", kStart + 40'000, kMinute, 30));
  EXPECT_FALSE(two->CountSubmission("2001:db8::/64", kStart + 50'000, kMinute, 30));
  EXPECT_TRUE(two->CountSubmission("192.0.2.1", kStart + 50'000, kMinute, 30));
  // A minute after the first, one more may come; refused ones did not count.
  EXPECT_TRUE(one->CountSubmission("2001:db8::/64", kStart + kMinute, kMinute, 30));
  EXPECT_FALSE(two->CountSubmission("2001:db8::/64", kStart + kMinute + 500, kMinute, 30));
  // Hundreds of clients ten minutes later: the rows of the quiet ones have
  // been swept away.
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(one->CountSubmission("client " + std::to_string(i), kStart + 10 * kMinute + i, kMinute, 30));
  }
  EXPECT_EQ(RawDb(url).Query("SELECT COUNT(*) FROM recent_submissions WHERE at < " +
                             std::to_string(kStart + 9 * kMinute)),
            0);
  EXPECT_TRUE(two->CountSubmission("2001:db8::/64", kStart + 10 * kMinute + 1000, kMinute, 30));
}

TEST_F(StoreTest, AReadOnlySqliteFileIsRefused) {
  if (PostgresUrl() != nullptr) GTEST_SKIP() << "SQLite only";
  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  const std::string url = EmptyDatabase();
  OpenStore(url).reset();
  ASSERT_EQ(chmod(url.substr(7).c_str(), 0444), 0);
  EXPECT_THROW(OpenStore(url), StoreError);
}

TEST_F(StoreTest, SubmissionsSucceedAgainOnceTheDatabaseIsWritable) {
  const char* url = PostgresUrl();
  if (url == nullptr) GTEST_SKIP() << "PostgreSQL only";
  auto store = OpenStore(EmptyDatabase());
  Board board;
  auto add = [&](std::int32_t score) {
    const auto placed = store->Add(Typed(score, 1));
    ASSERT_TRUE(placed.has_value());
    board.Enter(placed->id, score, 1);
    EXPECT_EQ(placed->place, board.PlaceOf(placed->id));
  };
  add(10);

  RawDb admin(url);
  const std::string alter =
      "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = ";
  admin.Query(alter + "on', current_database()); END $$");
  // The pooled connection goes (as in a restart of the database); the ones
  // opened in its place are read-only.
  EXPECT_EQ(admin.Query("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity"
                        " WHERE application_name = 'potamop-ranking'"),
            1);
  for (int i = 0; i < 3; ++i) EXPECT_THROW(store->Add(Typed(20, 1)), StoreError);
  EXPECT_EQ(store->Top(10).size(), 1u);  // reading still works, and pools a read-only connection
  EXPECT_TRUE(store->PlaceOf(board.rows[0].id).has_value());
  admin.Query(alter + "off', current_database()); END $$");

  for (int i = 0; i < 8; ++i) add(i * 3);
  ExpectBoard(*store, board);
  admin.Query(
      "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I RESET default_transaction_read_only', "
      "current_database()); END $$");
}

Submission Named(std::string name, std::int32_t score, std::int64_t submitted, bool proven = false) {
  static int games = 0;
  Submission s =
      proven ? Proven(score, submitted, "game " + std::to_string(++games)) : Typed(score, submitted);
  s.name = std::move(name);
  return s;
}

std::int64_t Utc(const char* instant) { return ParseUtcInstant(instant).value(); }

std::vector<std::string> NamesOf(const std::vector<PlacedEntry>& entries) {
  std::vector<std::string> names;
  for (const PlacedEntry& e : entries) names.push_back(e.entry.name);
  return names;
}

// Entries either side of a Japanese midnight and of a Monday: the day's and
// the week's boards and feeds hold those from their first second on, best
// first (newest first for the feeds), with their places.
TEST_F(StoreTest, ADayAndAWeekBeginAtMidnightAndOnMondayInJapan) {
  auto store = OpenStore(EmptyDatabase());
  const struct {
    const char* name;
    std::int32_t score;
    const char* at;
    bool proven;
  } entries[] = {
      {"D", 900, "2026-12-13T14:59:59Z", false},  // Sunday 23:59:59 JST
      {"F", 50, "2026-12-13T15:00:00Z", true},    // Monday 00:00:00 JST: last week's first second
      {"A", 500, "2026-12-20T14:59:59Z", false},  // Sunday 23:59:59 JST
      {"B", 100, "2026-12-20T15:00:00Z", false},  // Monday 00:00:00 JST: this week's first second
      {"E", 100, "2026-12-20T15:00:00Z", false}, {"C", 300, "2026-12-21T00:00:00Z", true},
      {"H", 400, "2026-12-21T14:59:59Z", false},  // Monday 23:59:59 JST
      {"G", 200, "2026-12-21T15:00:00Z", false},  // Tuesday 00:00:00 JST
  };
  for (const auto& e : entries) ASSERT_TRUE(store->Add(Named(e.name, e.score, Utc(e.at), e.proven)));
  const std::int64_t tuesday = Utc("2026-12-22T01:00:00Z");  // 10:00 JST

  using Names = std::vector<std::string>;
  const struct {
    Period period;
    Names board;
    std::vector<std::int64_t> places;
    Names recent, recent_proven;
  } cases[] = {
      {Period::kDay, {"G"}, {1}, {"G"}, {}},
      {Period::kWeek, {"H", "C", "G", "B", "E"}, {1, 2, 3, 4, 5}, {"G", "H", "C", "E", "B"}, {"C"}},
      {Period::kAll,
       {"D", "A", "H", "C", "G", "B", "E", "F"},
       {1, 2, 3, 4, 5, 6, 7, 8},
       {"G", "H", "C", "E", "B", "A", "F", "D"},
       {"C", "F"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PeriodName(c.period));
    const BoardPage page = store->Board(BoardQuery{c.period, tuesday, 100, std::nullopt});
    EXPECT_EQ(NamesOf(page.entries), c.board);
    EXPECT_EQ(page.total, static_cast<std::int64_t>(c.board.size()));
    EXPECT_EQ(page.next, std::nullopt);
    for (std::size_t i = 0; i < page.entries.size() && i < c.places.size(); ++i) {
      EXPECT_EQ(page.entries[i].place, c.places[i]) << page.entries[i].entry.name;
    }
    EXPECT_EQ(NamesOf(store->Recent(c.period, tuesday, false, 100)), c.recent);
    EXPECT_EQ(NamesOf(store->Recent(c.period, tuesday, true, 100)), c.recent_proven);
    // The feeds give the places on the whole board.
    for (const PlacedEntry& e : store->Recent(c.period, tuesday, false, 3)) {
      EXPECT_EQ(e.place, store->PlaceOf(e.entry.id)) << e.entry.name;
    }
  }
  // A second before Tuesday began, the day was Monday's.
  EXPECT_EQ(
      NamesOf(store->Board(BoardQuery{Period::kDay, Utc("2026-12-21T14:59:59Z"), 100, std::nullopt}).entries),
      (Names{"H", "C", "G", "B", "E"}));
  // On Sunday night, last week's board.
  EXPECT_EQ(
      NamesOf(store->Board(BoardQuery{Period::kWeek, Utc("2026-12-20T14:00:00Z"), 2, std::nullopt}).entries),
      (Names{"A", "H"}));
}

// Pages read one after another while entries keep arriving, better, equal
// and worse than the page's last: every entry that was there at the first
// page is read exactly once, in the board's order, and none twice.
TEST_F(StoreTest, PagesOfABoardNeitherSkipNorRepeatWhileEntriesArrive) {
  const std::int64_t now = Utc("2026-12-17T03:00:00Z");  // Thursday noon JST
  const std::int64_t day = PeriodStart(Period::kDay, now), week = PeriodStart(Period::kWeek, now);
  for (const Period period : {Period::kAll, Period::kWeek, Period::kDay}) {
    SCOPED_TRACE(PeriodName(period));
    auto store = OpenStore(EmptyDatabase());
    std::mt19937 random(7);
    std::set<std::int64_t> there;  // in the period at the first page
    std::vector<Entry> in_period;  // every entry of the period so far
    std::int64_t at_first = 0;
    // Where `e` stands among the period's entries as they are now.
    const auto live_place = [&](const Entry& e) {
      std::int64_t before = 0;
      for (const Entry& o : in_period) {
        before += o.score > e.score ||
                  (o.score == e.score &&
                   (o.submitted_us < e.submitted_us || (o.submitted_us == e.submitted_us && o.id < e.id)));
      }
      return before + 1;
    };
    const auto add = [&](std::int32_t score, std::int64_t when) {
      const auto placed = store->Add(Typed(score, when));
      if (placed && when >= PeriodStart(period, now)) {
        in_period.push_back(Entry{placed->id, "", score, false, when});
      }
      return placed;
    };
    // Entries of last week, of this week before today, and of today; few
    // scores, so that pages end in the middle of equal ones.
    for (int i = 0; i < 90; ++i) {
      const std::int64_t when = std::array<std::int64_t, 3>{week - 1000, week + 500, day + 10}[i / 30] + i;
      const auto placed = add(static_cast<std::int32_t>(random() % 6) * 10, when);
      ASSERT_TRUE(placed);
      if (when >= PeriodStart(period, now)) there.insert(placed->id);
    }
    std::vector<std::pair<Entry, std::int64_t>> read;  // with the place shown
    std::optional<PageCursor> after;
    int pages = 0;
    do {
      const BoardPage page = store->Board(BoardQuery{period, now, 7, after});
      if (pages == 0) at_first = page.total;
      ASSERT_LE(page.entries.size(), 7u);
      for (const PlacedEntry& e : page.entries) {
        read.emplace_back(e.entry, e.place);
        // The place on the board as it stands, whatever came in between
        // the pages: never one carried by the cursor.
        EXPECT_EQ(e.place, period == Period::kAll ? store->PlaceOf(e.entry.id) : live_place(e.entry));
      }
      // The same page by a cursor whose count was forged: the same places.
      if (after && period != Period::kAll) {
        PageCursor forged = *after;
        forged.offset = 1000;
        const BoardPage again = store->Board(BoardQuery{period, now, 7, forged});
        for (std::size_t i = 0; i < again.entries.size(); ++i) {
          EXPECT_EQ(again.entries[i].place, live_place(again.entries[i].entry)) << "a forged cursor's count";
        }
      }
      after = page.next;
      ++pages;
      // Arrivals: above everything, equal to the page's last, below it.
      const std::int32_t last = page.entries.empty() ? 0 : page.entries.back().entry.score;
      for (const std::int32_t score : {1000, last, std::max(0, last - 5)}) {
        ASSERT_TRUE(add(score, now + pages));
      }
    } while (after && pages < 100);
    EXPECT_EQ(at_first, static_cast<std::int64_t>(there.size()));
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_TRUE(seen.insert(read[i].first.id).second) << "id " << read[i].first.id << " read twice";
      if (i == 0) continue;
      const Entry& a = read[i - 1].first;
      const Entry& b = read[i].first;
      EXPECT_TRUE(a.score > b.score ||
                  (a.score == b.score &&
                   (a.submitted_us < b.submitted_us || (a.submitted_us == b.submitted_us && a.id < b.id))))
          << "out of order at " << i;
    }
    for (const std::int64_t id : there) EXPECT_TRUE(seen.count(id)) << "id " << id << " skipped";
  }
}

// A player's entries, newest first, page by page with a new one arriving
// between pages; the summary; names exactly as entered.
TEST_F(StoreTest, APlayersEntriesComeNewestFirstWithTheirSummary) {
  auto store = OpenStore(EmptyDatabase());
  std::vector<std::int64_t> ann;  // ids, oldest first
  for (int i = 0; i < 9; ++i) {
    const auto placed = store->Add(Named("ann", 100 * (i % 4), 1000 + (i / 2) * 10, i % 3 == 0));
    ASSERT_TRUE(placed);
    ann.push_back(placed->id);
    ASSERT_TRUE(store->Add(Named(i % 2 ? "Ann" : "ann ", 5000, 1000 + i)));
  }
  std::vector<std::int64_t> read;
  std::optional<PageCursor> after;
  int pages = 0;
  do {
    const PlayerPage page = store->PlayerEntries("ann", 4, after);
    for (const PlacedEntry& e : page.entries) {
      EXPECT_EQ(e.entry.name, "ann");
      EXPECT_EQ(e.place, store->PlaceOf(e.entry.id));
      read.push_back(e.entry.id);
    }
    after = page.next;
    if (++pages == 1) {
      ASSERT_TRUE(store->Add(Named("ann", 7, 5000)));  // newer than every page
    }
  } while (after && pages < 10);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(read, std::vector<std::int64_t>(ann.rbegin(), ann.rend()));

  const struct {
    const char* name;
    std::int64_t entries, proven;
    std::optional<std::int32_t> best;
  } cases[] = {
      {"ann", 10, 3, 300},        {"Ann", 4, 0, 5000},      {"ann ", 5, 0, 5000},
      {"an", 0, 0, std::nullopt}, {"", 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const PlayerStats stats = store->PlayerSummary(c.name);
    EXPECT_EQ(stats.entries, c.entries) << "'" << c.name << "'";
    EXPECT_EQ(stats.proven, c.proven) << "'" << c.name << "'";
    EXPECT_EQ(stats.best, c.best) << "'" << c.name << "'";
  }
  EXPECT_TRUE(store->PlayerEntries("nobody", 10, std::nullopt).entries.empty());
}

// Names found by their first characters, byte for byte: "%" and "_" are
// plain characters, case counts, and a prefix whose last character is the
// last of its UTF-8 length still finds the names that go on from it.
TEST_F(StoreTest, NamesAreFoundByTheirBeginningWithoutWildcards) {
  auto store = OpenStore(EmptyDatabase());
  for (const char* name : {"100%", "100_x", "1000", "100", "10", "a_b", "axb", "A_b", "ポタ", "ポタモップ",
                           "ポテト", "\u07ff!", "\u0800", "\U0010ffff\U0010ffff", "\U0010ffffz", "100%"}) {
    ASSERT_TRUE(store->Add(Named(name, 1, 1)));
  }
  using Names = std::vector<std::string>;
  const struct {
    std::string prefix;
    std::int64_t limit;
    Names found;
  } cases[] = {
      {"100%", 10, {"100%"}},
      {"100_", 10, {"100_x"}},
      {"100", 10, {"100", "100%", "1000", "100_x"}},
      {"100", 2, {"100", "100%"}},
      {"a_", 10, {"a_b"}},
      {"A", 10, {"A_b"}},
      {"ポタ", 10, {"ポタ", "ポタモップ"}},
      {"ポ", 10, {"ポタ", "ポタモップ", "ポテト"}},
      {"\u07ff", 10, {"\u07ff!"}},
      {"\U0010ffff", 10, {"\U0010ffffz", "\U0010ffff\U0010ffff"}},
      {"%", 10, {}},
      {"\xff", 10, {}},
      {"\xe3\x83", 10, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store->NamesStartingWith(c.prefix, c.limit), c.found) << c.prefix;
  }
  EXPECT_EQ(store->NamesStartingWith("", 100).size(), 15u);
}

// Every read of the boards, the players and the feeds goes straight to its
// rows through an index: none walks the whole board, whatever its size.
TEST_F(StoreTest, EveryReadGoesThroughAnIndex) {
  const std::string url = EmptyDatabase();
  const bool lite = url.starts_with("sqlite:");
  auto store = OpenStore(url);
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(store->Add(Named("player" + std::to_string(i % 7), i * 10, i, i % 4 == 0)));
  RawDb raw(url);
  // SQLite: "SCAN entries" or "SCAN e", with an index or without, is a walk
  // through all of it; PostgreSQL: a sequential scan, or an index scan of
  // entries without a condition on the line below.
  const std::regex whole_board(R"(^SCAN (entries|e)\b)");
  const std::vector<SqlRead> reads =
      BoardReads(lite ? SqliteDialect() : PostgresDialect(), Utc("2026-12-17T03:00:00Z"),
                 PageCursor{200, 25, 25, 25}, "player3", "play");
  // The index each is meant to be served by.
  const std::map<std::string, std::string> served_by = {
      {"the day's first page", "entries_time"},
      {"the week's first page", "entries_time"},
      {"the entries of a period", "entries_time"},
      {"the entries of a period before its cursor", "entries_time"},
      {"all time's first page", "entries_board"},
      {"a page of all time deep down, by its cursor", "entries_board"},
      {"the entries of all time", "board_counts"},
      {"a player's page", "entries_player"},
      {"a player's summary", "entries_player"},
      {"names by their beginning", "entries_player"},
      {"the newest entries", "entries_time"},
      {"the newest proven entries", "entries_proven"},
  };
  for (const SqlRead& read : reads) {
    const std::vector<std::string> plan = raw.Plan(read);
    std::string shown;
    for (const std::string& line : plan) shown += "\n  " + line;
    ASSERT_FALSE(plan.empty()) << read.what;
    ASSERT_TRUE(served_by.count(read.what)) << read.what;
    EXPECT_NE(shown.find(served_by.at(read.what)), std::string::npos) << read.what << ":" << shown;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const std::string& line = plan[i];
      if (lite) {
        EXPECT_FALSE(std::regex_search(line, whole_board)) << read.what << ":" << shown;
      } else if (line.find(" on entries") != std::string::npos) {
        EXPECT_EQ(line.find("Seq Scan"), std::string::npos) << read.what << ":" << shown;
        EXPECT_TRUE(i + 1 < plan.size() && plan[i + 1].find("Cond:") != std::string::npos)
            << read.what << ":" << shown;
      }
    }
  }
}

}  // namespace
}  // namespace potamop::ranking
