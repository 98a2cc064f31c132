#include "ranking/routes/server.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

#include "ranking/board/clock.h"
#include "ranking/http/client_address.h"
#include "ranking/http/form.h"
#include "ranking/routes/links.h"
#include "ranking/routes/path.h"
#include "ranking/routes/query.h"

namespace potamop::ranking {

namespace {

// No script but our own files (the viewer's and the game's, and the game's
// service worker), WebAssembly from them, and nothing from anywhere else;
// the board itself needs no script at all.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; img-src 'self'; "
    "style-src 'self'; font-src 'self'; media-src 'self'; manifest-src 'self'; base-uri 'none'; "
    "form-action 'self'; frame-ancestors 'none'";
// Multipart framing around a record uploaded from the page.
constexpr std::size_t kFormSlack = 64 * 1024;
// A typed score as JSON: three short fields.
constexpr std::size_t kMaxJsonBytes = 4 * 1024;

}  // namespace

// One address (or, for a family, the prefix of its addresses), the method
// it answers, whether it counts as a page view, whether it reads or writes
// the board (and so runs on the pool, off the network thread), and who
// answers it.
struct RankingServer::Route {
  enum class Method { kGet, kPost };
  std::string path;
  bool family;
  Method method;
  bool view;
  bool on_pool;
  Plan (*handler)(Site&, Asked&);
};

std::vector<RankingServer::Route> RankingServer::RoutesUnder(const std::string& base) {
  using M = Route::Method;
  // Families first: {base}/players/NAME before {base}/players.
  return {
      {base + "/games/", true, M::kGet, true, true, &Game},
      {base + "/players/", true, M::kGet, true, true, &Player},
      {base + "/viewer/", true, M::kGet, false, false, &Viewer},
      {"/healthz", false, M::kGet, false, false, &Health},
      {base + "/ranking.css", false, M::kGet, false, false, &Style},
      {base + "/favicon.png", false, M::kGet, false, false, &Favicon},
      {base + "/play", false, M::kGet, true, false, &Play},
      {base + "/play.webmanifest", false, M::kGet, false, false, &Manifest},
      {base + "/icons/", true, M::kGet, false, false, &Icon},
      {base + "/feed.atom", false, M::kGet, true, true, &Feed},
      {base + "/players", false, M::kGet, true, true, &Players},
      {base, false, M::kGet, true, true, &Board},
      {base + "/", false, M::kGet, true, true, &Board},
      {base + "/api/top", false, M::kGet, true, true, &TopApi},
      {base + "/api/scores", false, M::kPost, false, true, &ScoresApi},
      {base + "/api/records", false, M::kPost, false, true, &RecordsApi},
      {base + "/score", false, M::kPost, false, true, &ScoreForm},
      {base + "/record", false, M::kPost, false, true, &RecordForm},
  };
}

void Guard(const Site& site, const HttpRequest& req, const RefusalForm& form, const Respond& respond,
           const std::function<void()>& work) {
  try {
    work();
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    respond(Refused(form, site.config.base, req, Refusal::kStoreDown));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "potamop-ranking: out of memory for %s\n", req.path.substr(0, 200).c_str());
    respond(RefusalJson(Refusal::kOutOfMemory));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-ranking: %s failed: %s\n", req.path.substr(0, 200).c_str(), e.what());
    respond(RefusalJson(Refusal::kServerFault));
  }
}

RankingServer::RankingServer(Store& store, Prover prover, ServerConfig config)
    : store_(store),
      config_(std::move(config)),
      proofs_(config_.proof_workers != 0 ? config_.proof_workers
                                         : std::max(1u, std::thread::hardware_concurrency()),
              config_.proofs_waiting),
      stills_(config_.stills, config_.make_canvas),
      submissions_(store, std::move(prover), proofs_, [] { return NowMicros(); }),
      site_{config_, store_, submissions_, stills_, unpacked_},
      routes_(RoutesUnder(config_.base)),
      views_(kViewsPerMinute, std::chrono::minutes(1)),
      pool_(std::max<std::size_t>(1, config_.store_threads)),
      transport_(
          config_.limits, [this](const HttpRequest& head) { return BodyLimit(head); },
          [this](HttpRequest req, Respond respond) { Handle(std::move(req), std::move(respond)); },
          [this](int status, const HttpRequest& head) { return ErrorAnswer(status, head); },
          HttpHeaders{
              {"Content-Security-Policy", kContentSecurityPolicy},
              {"X-Content-Type-Options", "nosniff"},
              {"X-Frame-Options", "DENY"},
              {"Referrer-Policy", "no-referrer"},
              {"Cache-Control", "no-store"},
          }) {}

RankingServer::~RankingServer() {
  proofs_.Close();
  stills_.Close();
  pool_.join();
  proofs_.Join();
  stills_.Join();
}

base::Status RankingServer::Listen(const std::string& host, int port) {
  return transport_.Listen(host, port);
}

void RankingServer::Run() {
  transport_.Run();
  proofs_.Close();
  stills_.Close();
  pool_.join();
  proofs_.Join();
  stills_.Join();
}

void RankingServer::Stop() {
  // Records still waiting for a re-run, and stills waiting to be drawn, are
  // answered 503 now; those being re-run finish within the grace.
  proofs_.Close();
  stills_.Close();
  transport_.Stop(config_.stop_grace);
}

std::size_t RankingServer::BodyLimit(const HttpRequest& head) const {
  // A record is bytes whatever its Content-Type says.
  if (head.path == config_.base + "/api/records") return kMaxRecordBytes;
  if (head.path == config_.base + "/record") return kMaxRecordBytes + kFormSlack;
  if (IsJson(head)) return kMaxJsonBytes;
  return kMaxRecordBytes;
}

HttpResponse RankingServer::ErrorAnswer(int status, const HttpRequest& head) const {
  Refusal refusal = Refusal::kBadRequest;
  if (status == 408) refusal = Refusal::kTimedOut;
  if (status == 413) refusal = Refusal::kBodyTooLarge;
  if (status == 431) refusal = Refusal::kHeadersTooLarge;
  // The page's own forms get a page; everything else JSON.
  if (head.path == config_.base + "/score" || head.path == config_.base + "/record") {
    const Lang lang = FallbackLang(head);
    return MessagePage(status, RefusalText(refusal, lang), PlainFrame(config_.base, lang));
  }
  return RefusalJson(refusal);
}

void RankingServer::Handle(HttpRequest req, Respond respond) {
  // Memory or anything else that fails before the request's own work is
  // under way ends this request, never the server.
  try {
    Dispatch(std::move(req), respond);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "potamop-ranking: out of memory for a request\n");
    respond(RefusalJson(Refusal::kOutOfMemory));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-ranking: a request failed: %s\n", e.what());
    respond(RefusalJson(Refusal::kServerFault));
  }
}

void RankingServer::Dispatch(HttpRequest req, const Respond& respond) {
  const Route* route = nullptr;
  std::string rest;
  for (const Route& r : routes_) {
    if (r.family) {
      const auto after = After(req.path, r.path);
      if (!after) continue;
      rest = std::string(*after);
    } else if (req.path != r.path) {
      continue;
    }
    route = &r;
    break;
  }
  if (route == nullptr) return respond(RefusalJson(Refusal::kNotFound));
  const bool get = req.method == "GET" || req.method == "HEAD";
  if (route->method == Route::Method::kPost ? req.method != "POST" : !get) {
    HttpResponse res = RefusalJson(Refusal::kMethodNotAllowed);
    res.headers.emplace_back("Allow", route->method == Route::Method::kPost ? "POST" : "GET, HEAD");
    return respond(std::move(res));
  }
  HttpHeaders query = ParseForm(req.query);
  auto answer = [this, view = route->view, handler = route->handler,
                 asked = Asked{std::move(req), std::move(query), std::move(rest)}, respond]() mutable {
    // Each route's own answer, or its plan: the page view counted, then the
    // board read, a failure of it refused as the route refuses. Whatever
    // goes wrong ends this request's answer, never the server.
    Guard(site_, asked.req, RefusalForm{}, respond, [&] {
      Plan plan = handler(site_, asked);
      if (plan.answer) return respond(std::move(*plan.answer));
      if (view && !views_.Allow(ClientOf(asked.req), RateLimit::Clock::now()))
        return respond(Refused(plan.refusals, config_.base, asked.req, Refusal::kTooManyViews));
      Guard(site_, asked.req, plan.refusals, respond, [&] { plan.serve(respond); });
    });
  };
  if (!route->on_pool) return answer();
  boost::asio::post(pool_, std::move(answer));
}

}  // namespace potamop::ranking
