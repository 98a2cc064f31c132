// potamop-ranking's web side: the route table (which address is which: the
// board, its two forms, the JSON endpoints, the feeds, the players' pages,
// each entry's page with its record and still, the viewer's files, the
// health check), the per-client limit on page views and the board's
// failures answered in one place for every route, the security headers, and
// the server's start and stop over the bounded transport. Each route's
// handler is in site.h; what a submission comes to is decided in
// submissions/submissions.h.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "ranking/board/store.h"
#include "ranking/http/rate_limit.h"
#include "ranking/http/transport.h"
#include "ranking/routes/site.h"
#include "ranking/submissions/proof_queue.h"
#include "ranking/submissions/prover.h"
#include "ranking/submissions/stills.h"
#include "ranking/submissions/submissions.h"

namespace potamop::ranking {

// Page views one client may make in a minute: far more than a person makes.
inline constexpr std::size_t kViewsPerMinute = 600;

class RankingServer {
 public:
  RankingServer(Store& store, Prover prover, ServerConfig config);
  ~RankingServer();

  // Binds the listening socket; port 0 picks a free one. The reason when the
  // address cannot be used (served already, among others).
  base::Status Listen(const std::string& host, int port);
  int port() const { return transport_.port(); }
  // Serves until Stop(); returns once every answer being made went out (or
  // the grace ran out) and the workers have finished.
  void Run();
  // Safe from any thread, once or more.
  void Stop();
  std::size_t Connections() const { return transport_.Connections(); }

 private:
  struct Route;
  static std::vector<Route> RoutesUnder(const std::string& base);
  void Handle(HttpRequest req, Respond respond);
  void Dispatch(HttpRequest req, const Respond& respond);
  std::size_t BodyLimit(const HttpRequest& head) const;
  HttpResponse ErrorAnswer(int status, const HttpRequest& head) const;

  Store& store_;
  ServerConfig config_;
  ProofQueue proofs_;
  Stills stills_;
  KeptBytes unpacked_{8 << 20, 256};
  Submissions submissions_;
  Site site_;
  std::vector<Route> routes_;
  RateLimit views_;
  boost::asio::thread_pool pool_;
  HttpTransport transport_;
};

}  // namespace potamop::ranking
