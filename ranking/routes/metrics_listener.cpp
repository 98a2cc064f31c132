/*
 * Serves one address, /metrics, as plain HTTP answers over a transport of its own with tight
 * limits. The transport hands a request to Answer, which checks path, method and query in that
 * order and calls scrape_ only when all three pass. For a status the transport settles itself, the
 * text comes from Reason instead.
 */
#include "ranking/routes/metrics_listener.h"

#include "ranking/http/gzip.h"
#include "ranking/metrics/metrics.h"

namespace potamop::ranking {

namespace {

HttpResponse Plain(int status, const char* text) {
  return HttpResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, text};
}

const char* Reason(int status) {
  switch (status) {
    case 408:
      return "the request did not arrive in time\n";
    case 413:
      return "a request here has no body\n";
    case 431:
      return "the headers are too large\n";
    default:
      return "bad request\n";
  }
}

}  // namespace

TransportLimits MetricsListener::Limits() {
  TransportLimits limits;
  limits.head_bytes = 4 * 1024;
  limits.head_lines = 32;
  limits.request_time = std::chrono::seconds(5);
  limits.idle_time = std::chrono::seconds(10);
  limits.write_time = std::chrono::seconds(10);
  limits.per_address = 4;
  limits.exempt_loopback = false;
  limits.connections = 16;
  limits.requests_per_connection = 100;
  return limits;
}

// The handler captures `this`, so the object must stay in place while the transport can still call
// it. The first callback gives every request a body allowance of zero, which is what the 413 text
// tells the client.
MetricsListener::MetricsListener(Scrape scrape)
    : scrape_(std::move(scrape)),
      transport_(
          Limits(), [](const HttpRequest&) { return std::size_t{0}; },
          [this](HttpRequest req, HttpTransport::Respond respond) { respond(Answer(req)); },
          [](int status, const HttpRequest&) { return Plain(status, Reason(status)); },
          HttpHeaders{{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}}) {}

base::Status MetricsListener::Listen(const std::string& host, int port) {
  return transport_.Listen(host, port);
}

void MetricsListener::Stop() { transport_.Stop(std::chrono::seconds(1)); }

HttpResponse MetricsListener::Answer(const HttpRequest& req) const {
  // The raw path is compared, so an escaped spelling such as /%6Detrics gets 404.
  if (req.raw_path != "/metrics") return Plain(404, "only /metrics is here\n");
  if (req.method != "GET" && req.method != "HEAD") {
    HttpResponse res = Plain(405, "only GET\n");
    res.headers.emplace_back("Allow", "GET, HEAD");
    return res;
  }
  if (!req.query.empty()) return Plain(400, "/metrics takes no parameters\n");
  // Vary goes on the uncompressed answer too, so that a cache keeps the two forms apart.
  HttpResponse res{200, {{"Content-Type", metrics::kContentType}, {"Vary", "Accept-Encoding"}}, scrape_()};
  if (AcceptsGzip(req)) {
    res.body = Gzip(res.body);
    res.headers.emplace_back("Content-Encoding", "gzip");
  }
  return res;
}

}  // namespace potamop::ranking
