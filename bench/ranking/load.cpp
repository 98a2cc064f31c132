// ranking_load: many clients submitting to a potamop-ranking on loopback,
// bounded in count and time; prints requests a second and latencies. With
// --check it then reads the board's database and confirms that every entry
// answered 201 is there exactly once (nothing lost, nothing doubled).
//
//   ranking_load --port P [--base /ranking] [--clients 8] [--count 500]
//                [--seconds 120] [--record FILE]... [--ids FILE] [--check DB_URL]
//                [--get PATH] [--names PREFIX]
//   ranking_load --check DB_URL --ids FILE [--names PREFIX]
//
// Typed scores by default; with --record, each client sends the records in
// turn instead (each proven once, 409 after that); with --get, each asks for
// PATH (under --base) instead, as readers of the board do. Every submission comes
// under an X-Forwarded-For of its own, as through a proxy from many players,
// so the per-client limit does not hold the benchmark back. Each entry is
// named PREFIX-CLIENT-N (PREFIX "load" unless --names says otherwise), so
// that loads of different prefixes on one board are told apart.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "ranking/board/store.h"
#include "ranking/storage/open_store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  int port = 0;
  std::string base = "/ranking";
  int clients = 8;
  int count = 500;
  double seconds = 120;
  std::vector<std::string> records;
  std::string ids;
  std::string check;
  std::string get;
  std::string names = "load";
};

struct Tally {
  std::mutex mutex;
  std::vector<double> latencies_ms;
  std::map<int, int> statuses;  // 0: no answer
  std::ofstream ids;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Client(const Settings& s, int c, const std::vector<std::string>& records, Tally& tally,
            Clock::time_point end) {
  httplib::Client http("127.0.0.1", s.port);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  http.set_connection_timeout(5, 0);
  http.set_read_timeout(60, 0);
  int failures_in_a_row = 0;
  for (int i = 0; i < s.count && Clock::now() < end && failures_in_a_row < 20; ++i) {
    const int n = c * s.count + i;
    const std::string address =
        "10." + std::to_string(100 + c) + "." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    const httplib::Headers headers = {{"X-Forwarded-For", address}};
    const std::string name = s.names + "-" + std::to_string(c) + "-" + std::to_string(i);
    const auto start = Clock::now();
    const httplib::Result r = [&] {
      if (!s.get.empty()) return http.Get((s.base + s.get).c_str(), headers);
      if (records.empty()) {
        const std::int32_t score = (n * 7919) % 100000;
        const std::string body = "name=" + name + "&score=" + std::to_string(score) +
                                 "&pass=" + std::to_string(potamop::PassCode(score));
        return http.Post((s.base + "/api/scores").c_str(), headers, body,
                         "application/x-www-form-urlencoded");
      }
      const std::string& record = records[static_cast<std::size_t>(n) % records.size()];
      return http.Post((s.base + "/api/records?name=" + name).c_str(), headers, record,
                       "application/octet-stream");
    }();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int status = r ? r->status : 0;
    failures_in_a_row = status == 0 ? failures_in_a_row + 1 : 0;
    std::lock_guard lock(tally.mutex);
    tally.statuses[status]++;
    if (status != 0) tally.latencies_ms.push_back(ms);
    if (status == 201 && tally.ids.is_open()) {
      // "id name" for every entry the server said it took, on disk at once.
      const auto at = r->body.find("\"id\":");
      tally.ids << std::atoll(r->body.c_str() + at + 5) << ' ' << name << std::endl;
    }
  }
}

// Every id answered 201 is on the board once, under its name; no name of
// the load (of its prefix) is on the board twice.
int Check(const std::string& db, const std::string& ids_file, const std::string& prefix) {
  std::map<std::int64_t, std::string> answered;
  std::ifstream in(ids_file);
  std::int64_t id;
  std::string name;
  while (in >> id >> name) answered[id] = name;
  std::unique_ptr<potamop::ranking::Store> store;
  try {
    store = potamop::ranking::OpenStore(db);
  } catch (const potamop::ranking::StoreError& e) {
    std::fprintf(stderr, "ranking_load: %s\n", e.what());
    return 2;
  }
  std::map<std::int64_t, std::string> stored;
  std::map<std::string, int> per_name;
  for (const auto& e : store->Top(INT64_MAX)) {
    stored[e.id] = e.name;
    if (e.name.starts_with(prefix + "-")) per_name[e.name]++;
  }
  int lost = 0;
  int doubled = 0;
  for (const auto& [key, value] : answered) {
    const auto it = stored.find(key);
    if (it == stored.end() || it->second != value) ++lost;
  }
  for (const auto& [key, value] : per_name) {
    if (value > 1) ++doubled;
  }
  std::printf("check: %zu answered 201, %zu load entries stored, %d lost, %d doubled\n", answered.size(),
              per_name.size(), lost, doubled);
  return lost == 0 && doubled == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (v == nullptr) {
      std::fprintf(stderr, "ranking_load: %s needs a value\n", a.c_str());
      return 2;
    }
    ++i;
    if (a == "--port")
      s.port = std::atoi(v);
    else if (a == "--base")
      s.base = v;
    else if (a == "--clients")
      s.clients = std::clamp(std::atoi(v), 1, 64);
    else if (a == "--count")
      s.count = std::clamp(std::atoi(v), 1, 100000);
    else if (a == "--seconds")
      s.seconds = std::clamp(std::atof(v), 1.0, 600.0);
    else if (a == "--record")
      s.records.push_back(v);
    else if (a == "--ids")
      s.ids = v;
    else if (a == "--check")
      s.check = v;
    else if (a == "--get")
      s.get = v;
    else if (a == "--names")
      s.names = v;
    else {
      std::fprintf(stderr, "ranking_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (s.port == 0) return s.check.empty() || s.ids.empty() ? 2 : Check(s.check, s.ids, s.names);

  std::vector<std::string> records;
  for (const auto& path : s.records) records.push_back(ReadFile(path));
  Tally tally;
  if (!s.ids.empty()) tally.ids.open(s.ids, std::ios::app);
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < s.clients; ++c)
    threads.emplace_back(Client, std::cref(s), c, std::cref(records), std::ref(tally), end);
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();

  auto& l = tally.latencies_ms;
  std::sort(l.begin(), l.end());
  const auto pct = [&](double p) {
    return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<std::size_t>(p * l.size()))];
  };
  std::size_t answered = 0;
  for (const auto& [status, n] : tally.statuses) answered += status ? n : 0;
  std::printf(
      "%s: %d clients x %d, %zu answered in %.2f s: %.0f requests/s; latency ms p50 %.1f p99 %.1f max %.1f;",
      !s.get.empty()    ? "reads"
      : records.empty() ? "typed"
                        : "records",
      s.clients, s.count, answered, wall, answered / wall, pct(0.5), pct(0.99), l.empty() ? 0.0 : l.back());
  for (const auto& [status, n] : tally.statuses)
    std::printf(" %s%d: %d", status ? "" : "no answer ", status, n);
  std::printf("\n");
  if (!s.check.empty() && !s.ids.empty()) {
    tally.ids.close();
    return Check(s.check, s.ids, s.names);
  }
  return 0;
}
