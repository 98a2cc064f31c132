// potamop-ranking's web side: which request is which (the page, its two
// forms, the JSON endpoints, each entry's page with its record and still, the
// viewer's files, the health check), the per-client limit on page views, and
// the security headers, over the bounded transport. What a submission comes
// to is decided in submissions.h.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ranking/board/store.h"
#include "ranking/http/rate_limit.h"
#include "ranking/http/transport.h"
#include "ranking/submissions/proof_queue.h"
#include "ranking/submissions/prover.h"
#include "ranking/submissions/stills.h"
#include "ranking/submissions/submissions.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

// Page views one client may make in a minute: far more than a person makes.
inline constexpr std::size_t kViewsPerMinute = 600;
// How long SIGTERM waits for answers being made before it drops them.
inline constexpr std::chrono::milliseconds kStopGrace{8000};

struct ServerConfig {
  std::string base = "/ranking";  // no trailing '/'; "" for the root
  // Where the pages are seen from ("https://host[:port]"), for the absolute
  // addresses of an entry's og: tags; "" gives them as paths alone.
  std::string origin;
  // Requests that read or write the board at once. The store enters every
  // submission waiting in one commit, so a thread each for many clients
  // lets them share it.
  std::size_t store_threads = 32;
  std::size_t proof_workers = 0;  // re-runs at once; 0: one a core
  std::size_t proofs_waiting = 16;
  std::chrono::milliseconds stop_grace = kStopGrace;
  TransportLimits limits;
  StillsLimits stills;
  // Opens the game's typeface for the stills' texts.
  Stills::MakeCanvas make_canvas = MakeFontCanvas;
};

class RankingServer {
 public:
  RankingServer(Store& store, Prover prover, ServerConfig config);
  ~RankingServer();

  // Binds the listening socket; port 0 picks a free one. The reason when the
  // address cannot be used (served already, among others).
  std::optional<std::string> Listen(const std::string& host, int port);
  int port() const { return transport_.port(); }
  // Serves until Stop(); returns once every answer being made went out (or
  // the grace ran out) and the workers have finished.
  void Run();
  // Safe from any thread, once or more.
  void Stop();
  std::size_t Connections() const { return transport_.Connections(); }

 private:
  void Handle(HttpRequest req, HttpTransport::Respond respond);
  // The endpoints, one each.
  void Health(HttpRequest req, HttpTransport::Respond respond);
  void Style(HttpRequest req, HttpTransport::Respond respond);
  void Board(HttpRequest req, HttpTransport::Respond respond);
  void TopApi(HttpRequest req, HttpTransport::Respond respond);
  void ScoresApi(HttpRequest req, HttpTransport::Respond respond);
  void RecordsApi(HttpRequest req, HttpTransport::Respond respond);
  void ScoreForm(HttpRequest req, HttpTransport::Respond respond);
  void RecordForm(HttpRequest req, HttpTransport::Respond respond);
  void Game(HttpRequest req, HttpTransport::Respond respond);  // {base}/games/…
  void Viewer(HttpRequest req, HttpTransport::Respond respond);
  void Favicon(HttpRequest req, HttpTransport::Respond respond);
  void Feed(HttpRequest req, HttpTransport::Respond respond);
  void Player(HttpRequest req, HttpTransport::Respond respond);   // {base}/players/NAME
  void Players(HttpRequest req, HttpTransport::Respond respond);  // {base}/players?prefix=
  std::size_t BodyLimit(const HttpRequest& head) const;
  HttpResponse ErrorAnswer(int status, const HttpRequest& head) const;
  // The page, with what a form came to (or nullptr) and the names given
  // back to the forms after a refusal.
  HttpResponse FormPage(const HttpRequest& req, Lang lang, bool as_json, const Outcome* outcome,
                        const std::string* typed_name, const std::string* record_name);
  // What every page has, for the page at `path` with its query.
  PageFrame Frame(const std::string& path, const HttpHeaders& query, Lang lang,
                  std::optional<Period> feed_period = std::nullopt) const;
  // A form's answer: to the board on success (so reloading does not send it
  // again), else the page with the reason.
  HttpResponse FormAnswer(const HttpRequest& req, Lang lang, const Outcome& out,
                          const std::string* typed_name, const std::string* record_name);

  Store& store_;
  ServerConfig config_;
  ProofQueue proofs_;
  Stills stills_;
  Submissions submissions_;
  RateLimit views_;
  boost::asio::thread_pool pool_;
  HttpTransport transport_;
};

// The client a request is counted against (ClientKey of it): the peer's
// address, or behind a proxy on the same machine (a loopback peer) the last
// address it put in X-Forwarded-For.
std::string ClientOf(const HttpRequest& req);

}  // namespace potamop::ranking
