// potamop-ranking's HTTP side: the JSON endpoints, the page and its two
// forms, the limits and the security headers, over cpp-httplib.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>

#include "ranking/prover.h"
#include "ranking/rate_limit.h"
#include "ranking/store.h"

namespace potamop::ranking {

// Largest record body, bytes.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
// Submissions one client may make in a minute.
inline constexpr std::size_t kSubmissionsPerMinute = 30;

struct ServerConfig {
  std::string base = "/ranking";  // no trailing '/'; "" for the root
  int threads = 8;                // requests served at once
};

class RankingServer {
 public:
  RankingServer(Store& store, Prover prover, ServerConfig config);

  // Binds the listening socket; port 0 picks a free one. False when the
  // address cannot be used.
  bool Bind(const std::string& host, int port);
  int port() const { return port_; }
  // Serves until Stop(); requests in flight are finished before it returns.
  void Run();
  // Safe from any thread.
  void Stop() { http_.stop(); }

  // What one submission came to (defined with the handlers).
  struct Outcome;

 private:
  void Routes();
  Outcome SubmitTyped(const httplib::Request& req, const std::string* name, const std::string* score,
                      const std::string* pass);
  Outcome SubmitRecord(const httplib::Request& req, const std::string* name, std::string_view record);
  bool Admit(const httplib::Request& req, Outcome& refused);
  std::string Page(const httplib::Request& req, const Outcome* outcome, const std::string* typed_name,
                   const std::string* record_name);

  Store& store_;
  Prover prover_;
  ServerConfig config_;
  RateLimit limit_;
  std::unique_ptr<std::counting_semaphore<>> proof_slots_;
  httplib::Server http_;
  int port_ = 0;
};

// The client a submission is counted against: the peer's address, or behind
// a proxy on the same machine (a loopback peer) the last address it put in
// X-Forwarded-For.
std::string ClientOf(const httplib::Request& req);

}  // namespace potamop::ranking
