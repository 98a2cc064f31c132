// The ranking's HTTP/1.1 transport over Boost.Beast: one network thread
// that never waits on a client, so a slow or idle connection costs a socket
// and a few KiB, nothing more. Every request is bounded before it is held:
// its head in bytes and lines, its body (chunked or not) in bytes, and its
// whole arrival in time from the first byte; every connection in number per
// address. Requests on one connection are answered in order, pipelined or
// not. What a request means is the handler's business; it may answer from
// any thread, later.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace potamop::ranking {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;    // "GET", "POST", "HEAD", …
  std::string path;      // the target before '?', percent-decoded
  std::string raw_path;  // the same as sent, escapes and all
  std::string query;     // the target after '?', as sent
  HttpHeaders headers;   // names in lower case, in the order sent
  std::string body;
  std::string peer;  // the peer's address as text

  // The first header of that name (lower case), nullptr when none.
  const std::string* Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;
};

struct TransportLimits {
  std::size_t head_bytes = 8 * 1024;               // request line and headers
  std::size_t head_lines = 100;                    // headers
  std::chrono::milliseconds request_time{30'000};  // first byte to the last
  std::chrono::milliseconds idle_time{10'000};     // waiting for a request's first byte
  std::chrono::milliseconds write_time{30'000};    // one answer going out
  std::size_t per_address = 16;                    // open connections from one address (or IPv6 /64)
  bool exempt_loopback = true;                     // loopback peers (a proxy on this machine) are not counted
  std::size_t connections = 4096;                  // open connections in all
  std::size_t requests_per_connection = 1000;
};

class HttpTransport {
 public:
  // Called exactly once for each request, from any thread.
  using Respond = std::function<void(HttpResponse)>;
  // The largest body a request with this head (body still empty) may have.
  using BodyLimit = std::function<std::size_t(const HttpRequest& head)>;
  using Handler = std::function<void(HttpRequest request, Respond respond)>;
  // The answer the transport gives itself for 400, 408, 413 and 431; `head`
  // is as far as it was read (its path may be empty).
  using ErrorAnswer = std::function<HttpResponse(int status, const HttpRequest& head)>;

  HttpTransport(TransportLimits limits, BodyLimit body_limit, Handler handler, ErrorAnswer error_answer,
                HttpHeaders common_headers);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Binds and listens; port 0 picks a free one. The reason, in one line, when
  // the address cannot be used (one that is served already among them).
  base::Status Listen(const std::string& host, int port);
  int port() const;
  // Serves on the calling thread until Stop() has finished.
  void Run();
  // Safe from any thread. Takes no more connections and drops those that
  // are idle or still sending a request; answers being made go out. Run()
  // returns when none is left, or after `grace` whatever is left.
  void Stop(std::chrono::milliseconds grace);
  // Open connections now.
  std::size_t Connections() const;
  // Connections closed at once since the start: too many from one address,
  // or in all.
  std::size_t RefusedConnections() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace potamop::ranking
