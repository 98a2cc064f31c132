#include "ranking/routes/server.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

#include "ranking/board/clock.h"
#include "ranking/http/client_address.h"
#include "ranking/http/form.h"
#include "ranking/metrics/metrics.h"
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

// The route's name in the operator's counts; one address (or, for a
// family, the prefix of its addresses, and what they end with), the method
// it answers, whether it counts as a page view, whether it reads or writes
// the board (and so runs on the pool, off the network thread), and who
// answers it.
struct RankingServer::Route {
  enum class Method { kGet, kPost };
  const char* name;
  std::string path;
  bool family;
  Method method;
  bool view;
  bool on_pool;
  Plan (*handler)(Site&, Asked&);
  std::string_view ending = {};  // a family's addresses end so
};

std::vector<RankingServer::Route> RankingServer::RoutesUnder(const std::string& base) {
  using M = Route::Method;
  // Families first: {base}/players/NAME before {base}/players.
  return {
      {"report", base + "/games/", true, M::kPost, false, true, &ReportForm, "/report"},
      {"game", base + "/games/", true, M::kGet, true, true, &Game},
      {"player", base + "/players/", true, M::kGet, true, true, &Player},
      {"viewer", base + "/viewer/", true, M::kGet, false, false, &Viewer},
      {"health", "/healthz", false, M::kGet, false, false, &Health},
      {"style", base + "/ranking.css", false, M::kGet, false, false, &Style},
      {"favicon", base + "/favicon.png", false, M::kGet, false, false, &Favicon},
      {"play", base + "/play", false, M::kGet, true, false, &Play},
      {"manifest", base + "/play.webmanifest", false, M::kGet, false, false, &Manifest},
      {"icon", base + "/icons/", true, M::kGet, false, false, &Icon},
      {"feed", base + "/feed.atom", false, M::kGet, true, true, &Feed},
      {"players", base + "/players", false, M::kGet, true, true, &Players},
      {"moderation", base + "/moderation", false, M::kGet, true, true, &ModerationLog},
      {"board", base, false, M::kGet, true, true, &Board},
      {"board", base + "/", false, M::kGet, true, true, &Board},
      {"api_top", base + "/api/top", false, M::kGet, true, true, &TopApi},
      {"api_scores", base + "/api/scores", false, M::kPost, false, true, &ScoresApi},
      {"api_records", base + "/api/records", false, M::kPost, false, true, &RecordsApi},
      {"score_form", base + "/score", false, M::kPost, false, true, &ScoreForm},
      {"record_form", base + "/record", false, M::kPost, false, true, &RecordForm},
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
          }) {
  // Every row of the refusal table is in the counts from the start, at 0.
  for (int row = 0; row < kRefusalRows; ++row)
    metrics::CountRefusal(RefusalName(static_cast<Refusal>(row)), 0);
}

RankingServer::~RankingServer() {
  if (metrics_) metrics_->Stop();
  proofs_.Close();
  stills_.Close();
  pool_.join();
  proofs_.Join();
  stills_.Join();
}

base::Status RankingServer::Listen(const std::string& host, int port) {
  return transport_.Listen(host, port);
}

base::Status RankingServer::ListenMetrics(const std::string& host, int port) {
  metrics_.emplace([this] { return Scrape(); });
  auto listening = metrics_->Listen(host, port);
  if (!listening) metrics_.reset();
  return listening;
}

std::string RankingServer::Scrape() const {
  metrics::Now now;
  now.proofs_waiting = proofs_.Waiting();
  now.proofs_capacity = proofs_.capacity();
  now.proofs_running = proofs_.Running();
  now.stills_waiting = stills_.Waiting();
  now.stills_capacity = stills_.capacity();
  const KeptBytes::Held stills = stills_.KeptNow(), unpacked = unpacked_.Now();
  now.stills_entries = stills.entries;
  now.stills_bytes = stills.bytes;
  now.unpacked_entries = unpacked.entries;
  now.unpacked_bytes = unpacked.bytes;
  now.open_connections = transport_.Connections();
  now.refused_connections = transport_.RefusedConnections();
  return metrics::Scrape(now);
}

void RankingServer::Run() {
  std::thread metrics_thread;
  if (metrics_) metrics_thread = std::thread([this] { metrics_->Run(); });
  transport_.Run();
  if (metrics_thread.joinable()) metrics_thread.join();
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
  if (metrics_) metrics_->Stop();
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
  std::string rest;
  const Route* route = Match(head.path, head.method, rest);
  metrics::CountRequest(route != nullptr ? route->name : "none", status);
  // The page's own forms get a page; everything else JSON.
  if (head.path == config_.base + "/score" || head.path == config_.base + "/record") {
    const Lang lang = FallbackLang(head);
    metrics::CountRefusal(RefusalName(refusal));
    return MessagePage(status, RefusalText(refusal, lang), PlainFrame(config_.base, lang));
  }
  return RefusalJson(refusal);
}

const RankingServer::Route* RankingServer::Match(const std::string& path, const std::string& method,
                                                 std::string& rest) const {
  // The first route of the address that answers the method; else the first
  // of the address, which says (405) which method it answers.
  const bool get = method == "GET" || method == "HEAD";
  const Route* first = nullptr;
  std::string first_rest;
  for (const Route& r : routes_) {
    std::string after_prefix;
    if (r.family) {
      const auto after = After(path, r.path);
      if (!after || !after->ends_with(r.ending)) continue;
      after_prefix = std::string(*after);
    } else if (path != r.path) {
      continue;
    }
    if (r.method == Route::Method::kPost ? method == "POST" : get) {
      rest = std::move(after_prefix);
      return &r;
    }
    if (first == nullptr) {
      first = &r;
      first_rest = std::move(after_prefix);
    }
  }
  rest = std::move(first_rest);
  return first;
}

void RankingServer::Handle(HttpRequest req, Respond respond) {
  std::string rest;
  const Route* route = Match(req.path, req.method, rest);
  // Every answer counted by its route and status, and timed from here.
  const Respond counted = [respond = std::move(respond), name = route != nullptr ? route->name : "none",
                           start = std::chrono::steady_clock::now()](HttpResponse answer) {
    metrics::CountRequest(name, answer.status);
    metrics::ObserveRequest(name, std::chrono::steady_clock::now() - start);
    respond(std::move(answer));
  };
  // Memory or anything else that fails before the request's own work is
  // under way ends this request, never the server.
  try {
    Dispatch(route, std::move(rest), std::move(req), counted);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "potamop-ranking: out of memory for a request\n");
    counted(RefusalJson(Refusal::kOutOfMemory));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-ranking: a request failed: %s\n", e.what());
    counted(RefusalJson(Refusal::kServerFault));
  }
}

void RankingServer::Dispatch(const Route* route, std::string rest, HttpRequest req, const Respond& respond) {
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
