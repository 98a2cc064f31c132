// The operator's listener (--metrics): GET /metrics, the server's counts in
// the Prometheus text format, and nothing else. It has a port of its own, so
// that the public listener never serves the counts to anyone (behind the TLS
// proxy every peer of that one is loopback), and the same bounded transport
// with tighter bounds: a small head, no body at all, a short time to send
// it, a few connections from any address (loopback's counted too).
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "ranking/http/transport.h"

namespace potamop::ranking {

class MetricsListener {
 public:
  // Makes the text of one scrape; called on the listener's own thread.
  using Scrape = std::function<std::string()>;

  explicit MetricsListener(Scrape scrape);

  // As HttpTransport's: binds, port 0 picks a free one; the reason in one
  // line when the address cannot be used.
  base::Status Listen(const std::string& host, int port);
  int port() const { return transport_.port(); }
  // Serves on the calling thread until Stop().
  void Run() { transport_.Run(); }
  // Safe from any thread.
  void Stop();

  // The bounds it serves within.
  static TransportLimits Limits();

 private:
  HttpResponse Answer(const HttpRequest& req) const;

  Scrape scrape_;
  HttpTransport transport_;
};

}  // namespace potamop::ranking
