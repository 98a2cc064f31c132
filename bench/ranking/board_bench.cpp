// ranking_board_bench [FOLDER]: what one submission and one look at the
// board cost on a SQLite board of 1,000 and of 1,000,000 entries. The board
// is filled straight through SQL in the first schema's form, then opened by
// the store (which brings it up to date), then timed: an entry of score 0
// (last place), an entry above every other, the place of the entry in last
// place, and the best 100. Prints the median and the 99th percentile of
// each; never fails on them. The scratch board is made in FOLDER (default
// the temporary folder) and removed at the end.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/storage/open_store.h"

namespace {

using potamop::ranking::Store;
using potamop::ranking::Submission;
using Clock = std::chrono::steady_clock;

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
    std::exit(1);
  }
}

// `entries` entries of the first schema: one in ten scored 0, the rest
// spread below 5,000,000, one a second from the start of 2026.
void Fill(const std::string& file, std::int64_t entries) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: cannot open %s\n", file.c_str());
    std::exit(1);
  }
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "BEGIN");
  Exec(db, "CREATE TABLE ranking_schema (version INTEGER NOT NULL)");
  Exec(db, "INSERT INTO ranking_schema (version) VALUES (1)");
  Exec(db,
       "CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
       " score INTEGER NOT NULL CHECK (score >= 0), verified INTEGER NOT NULL, submitted BIGINT NOT NULL,"
       " digest TEXT UNIQUE, frames BIGINT, rules TEXT)");
  Exec(db, "CREATE INDEX entries_board ON entries (score DESC, submitted, id)");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO entries (name, score, verified, submitted) VALUES ('bench', ?1, 0, ?2)",
                     -1, &insert, nullptr);
  std::mt19937_64 random(2026);
  const std::int64_t start_us = 1767225600LL * 1000000;
  for (std::int64_t i = 0; i < entries; ++i) {
    const std::int64_t score = random() % 10 == 0 ? 0 : static_cast<std::int64_t>(random() % 5000000);
    sqlite3_bind_int64(insert, 1, score);
    sqlite3_bind_int64(insert, 2, start_us + i * 1000000);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times `runs` calls and prints their median and 99th percentile.
void Time(const char* what, int runs, const std::function<void()>& call) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    call();
    ms.push_back(Millis(Clock::now() - t0));
  }
  std::sort(ms.begin(), ms.end());
  const double median = runs % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  const double p99 = ms[static_cast<std::size_t>(std::ceil(0.99 * runs)) - 1];
  std::printf("  %-28s median %8.3f ms   p99 %8.3f ms   (%d runs)\n", what, median, p99, runs);
}

void Bench(const std::string& folder, std::int64_t entries) {
  const std::string file = folder + "/board-" + std::to_string(entries) + ".db";
  auto t0 = Clock::now();
  Fill(file, entries);
  const double fill_ms = Millis(Clock::now() - t0);
  t0 = Clock::now();
  std::unique_ptr<Store> store = potamop::ranking::OpenStore("sqlite:" + file);
  const double open_ms = Millis(Clock::now() - t0);
  std::printf("%lld entries: filled in %.0f ms, brought up to date by the store in %.0f ms\n",
              static_cast<long long>(entries), fill_ms, open_ms);

  std::int64_t now_us = 1900000000LL * 1000000;
  std::int64_t last = 0;  // the entry in last place: the latest of score 0
  auto add = [&](std::int32_t score) {
    const auto placed = store->Add(Submission{"bench", score, false, ++now_us, {}, 0, {}, {}, {}, {}});
    if (!placed) std::exit(1);
    return placed->id;
  };
  Time("Add, score 0", 200, [&] { last = add(0); });
  std::int32_t top = 2000000000;
  Time("Add, a new best score", 200, [&] { add(++top); });
  Time("PlaceOf, the last place", 1000, [&] {
    if (!store->PlaceOf(last)) std::exit(1);
  });
  Time("Top(100)", 1000, [&] {
    if (store->Top(100).size() != 100) std::exit(1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path base =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  std::string pattern = (base / "potamop-board-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("SQLite board in %s (write-ahead log, synchronous commits)\n", base.c_str());
  for (const std::int64_t entries : {1000LL, 1000000LL}) Bench(pattern, entries);
  std::filesystem::remove_all(pattern);
  return 0;
}
