// ranking_seed_board --db sqlite:FILE --entries N --record FILE: a board of
// N entries in a new SQLite file for the copy's benchmark
// (bench/ranking/copy_million.sh). The store makes the schema; then the
// entries go in straight through SQL in one transaction, spread over the
// year before 2026-12-17, under 50,000 names, one in ten proven and keeping
// the bytes of the record FILE (each under a digest of its own), with each
// entry's rank among equal scores and the per-score counts as the store keeps
// them. Prints what it made and how long it took.
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include "ranking/board/clock.h"
#include "ranking/board/store.h"
#include "ranking/storage/open_store.h"

namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "ranking_seed_board: %s\n", message.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, record_path;
  std::int64_t entries = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") {
      url = argv[i + 1];
    } else if (a == "--entries") {
      entries = std::max(1LL, std::atoll(argv[i + 1]));
    } else if (a == "--record") {
      record_path = argv[i + 1];
    } else {
      Die("unknown option " + a);
    }
  }
  if (!url.starts_with("sqlite:") || record_path.empty()) {
    Die("usage: ranking_seed_board --db sqlite:FILE --entries N --record FILE");
  }
  std::ifstream in(record_path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string record = bytes.str();
  if (record.empty()) Die("cannot read " + record_path);

  const std::string file = url.substr(7);
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((file + suffix).c_str());
  try {
    potamop::ranking::OpenStore(url).reset();  // the schema, as the server makes it
  } catch (const potamop::ranking::StoreError& e) {
    Die(e.what());
  }
  const auto t0 = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Die("cannot open " + file);
  const auto exec = [&](const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) Die(std::string(sql) + ": " + error);
  };
  exec("PRAGMA synchronous=OFF");
  exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(
          db,
          "INSERT INTO entries (name, score, verified, submitted, digest, frames, rules, record, tie)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          -1, &insert, nullptr) != SQLITE_OK) {
    Die(sqlite3_errmsg(db));
  }
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::unordered_map<std::int32_t, std::int64_t> equals;
  const std::int64_t year_us = 365LL * 86400 * 1000000;
  const std::int64_t start_us = potamop::ranking::ParseUtcInstant("2026-12-17T03:00:00Z").value() - year_us;
  std::int64_t proven = 0;
  for (std::int64_t i = 0; i < entries; ++i) {
    const double drawn = -std::log(1.0 - unit(random)) * 20000.0;
    const auto score = static_cast<std::int32_t>(std::min(drawn, 200000000.0)) * 10;
    const std::string name = (i % 5 == 0 ? "ぽたもっぷ" : "player") + std::to_string(random() % 50000);
    const bool is_proven = random() % 10 == 0;
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, score);
    sqlite3_bind_int64(insert, 3, is_proven ? 1 : 0);
    sqlite3_bind_int64(insert, 4, start_us + i * (year_us / entries));
    if (is_proven) {
      const std::string digest = "bench game " + std::to_string(i);
      sqlite3_bind_text(insert, 5, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 6, 18000);
      sqlite3_bind_text(insert, 7, "bench", -1, SQLITE_STATIC);
      sqlite3_bind_blob64(insert, 8, record.data(), record.size(), SQLITE_STATIC);
      ++proven;
    } else {
      for (int column = 5; column <= 8; ++column) sqlite3_bind_null(insert, column);
    }
    sqlite3_bind_int64(insert, 9, ++equals[score]);
    if (sqlite3_step(insert) != SQLITE_DONE) Die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(
      "INSERT INTO board_counts (level, bucket, n)"
      " SELECT 0, score >> 24, COUNT(*) FROM entries GROUP BY score >> 24"
      " UNION ALL SELECT 1, score >> 16, COUNT(*) FROM entries GROUP BY score >> 16"
      " UNION ALL SELECT 2, score >> 8, COUNT(*) FROM entries GROUP BY score >> 8"
      " UNION ALL SELECT 3, score, COUNT(*) FROM entries GROUP BY score");
  exec("COMMIT");
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  std::printf("  %lld entries, %lld of them proven with a record of %zu bytes, made in %.1f s\n",
              static_cast<long long>(entries), static_cast<long long>(proven), record.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  return 0;
}
