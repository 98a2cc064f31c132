/*
 * Serves HTTP/1.1 over TCP with Boost.Beast, all of it on the one thread that calls Run. Impl
 * accepts connections, counts them in total and by client, and starts a Session for each one it
 * admits. A Session reads a request, hands it to the handler with a callback, writes the answer,
 * and then waits for the next request or winds the connection down. Calls from other threads, such
 * as Stop or an answer from the handler, are posted to the io_context, so the state of connections
 * needs no lock. Listen must succeed before Run is called.
 */
#include "ranking/http/transport.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "ranking/http/client_address.h"
#include "ranking/http/form.h"

namespace potamop::ranking {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Names are compared exactly, so name must be in lower case, as OnHead stores them. The first of
// several equal headers is returned, and the pointer lasts as long as the headers are left
// unchanged.
const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// After an answer that ends the connection, what the client still sends is
// read and dropped for a moment (up to this much), so closing does not reset
// the connection before the client has read the answer. Many clients write
// the whole body before they read: one that sends a few MiB to a 1 MiB limit
// still gets its 413 rather than a reset. Dropped bytes cost no memory.
constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;
// Linger sets this once for the whole drain, so a client that keeps sending slowly does not extend
// it.
constexpr std::chrono::milliseconds kLingerTime{1000};

}  // namespace

class Session;

// What the sessions share: limits, callbacks, the io_context and the counts. Its own callbacks
// capture a bare this, so it has to outlive the running context.
struct HttpTransport::Impl : std::enable_shared_from_this<HttpTransport::Impl> {
  Impl(TransportLimits l, BodyLimit b, Handler h, ErrorAnswer e, HttpHeaders c)
      : limits(l),
        body_limit(std::move(b)),
        handler(std::move(h)),
        error_answer(std::move(e)),
        common(std::move(c)),
        acceptor(ioc),
        guard(asio::make_work_guard(ioc)),
        grace_timer(ioc) {}

  void Accept();
  void Leave(Session* session, const std::string& key);
  void BeginStop(std::chrono::milliseconds grace);
  void FinishIfEmpty();

  TransportLimits limits;
  BodyLimit body_limit;
  Handler handler;
  ErrorAnswer error_answer;
  HttpHeaders common;

  // Declared before the acceptor, the guard and the timer because they are built on it, and
  // members are destroyed in reverse order.
  asio::io_context ioc{1};
  tcp::acceptor acceptor;
  // Keeps run() from returning while no work is pending; it is released when the server stops.
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  asio::steady_timer grace_timer;
  int port = 0;
  // Touched on the network thread only.
  bool stopping = false;
  std::chrono::steady_clock::time_point last_read;  // once stopping: no request arrives later
  // Weak, because a session is kept alive by its own pending callbacks; an entry here makes it
  // counted and reachable for BeginStop.
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  // Open connections by ClientKey, loopback ones left out when they are exempt. Leave erases a key
  // at zero, so the map does not grow with clients that have gone.
  std::unordered_map<std::string, std::size_t> per_address;
  // A copy of sessions.size() that Connections can read from another thread without touching the
  // map.
  std::atomic<std::size_t> open{0};
  std::atomic<std::size_t> refused{0};
};

// One connection, which goes from idle to reading, handling and writing, then back to idle or on
// to lingering and closed. Each pending operation holds a shared_ptr to it, so it lives until its
// last callback has run. A callback can already be queued when Close runs, which is why the read
// and write callbacks look for kClosed before they touch anything.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpTransport::Impl& server, std::string peer, std::string key)
      : stream_(std::move(socket)),
        server_(server),
        peer_(std::move(peer)),
        key_(std::move(key)),
        buffer_(kBuffer),
        deadline_timer_(stream_.get_executor()) {}

  void Start() { WaitForRequest(); }

  // Stopping: an idle connection is dropped; a request still arriving has a
  // few seconds more at most to come whole; an answer being made goes out.
  // Each closes after its answer.
  void OnStop(std::chrono::steady_clock::time_point last_read) {
    // With the state idle, no byte of a request has arrived, so nobody is owed an answer.
    if (state_ == State::kIdle) return Close();
    // The deadline is moved forward but not back: a request that was due sooner than last_read
    // keeps its own time.
    if (state_ == State::kReading && last_read < deadline_) ArmDeadline(last_read);
  }

  void Close() {
    // Makes a second call do nothing, so Leave runs once for a connection and the counts go down
    // once.
    if (state_ == State::kClosed) return;
    state_ = State::kClosed;
    deadline_timer_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
    server_.Leave(this, key_);
  }

 private:
  enum class State { kIdle, kReading, kHandling, kWriting, kLingering, kClosed };
  static constexpr std::size_t kBuffer = 64 * 1024;

  void WaitForRequest() {
    // Reached after an answer as well as at the start, so a connection kept open does not take
    // another request once the server is stopping.
    if (server_.stopping) return Close();
    state_ = State::kIdle;
    // Bytes read beyond the last request are already the start of the next one. Waiting on the
    // socket instead could hang, as the client may have nothing more to send.
    if (buffer_.size() > 0) return BeginRequest();  // pipelined
    stream_.expires_after(server_.limits.idle_time);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (self->state_ == State::kClosed) return;
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->BeginRequest();
                            });
  }

  // The request must have come whole by `deadline`. The stream's own
  // timeout would close the socket, leaving no way to answer 408: this timer
  // only cuts the reading short.
  void ArmDeadline(std::chrono::steady_clock::time_point deadline) {
    deadline_ = deadline;
    // Setting a new time cancels the wait before it, whose callback then gets an error and
    // returns, so one deadline at a time is in force.
    deadline_timer_.expires_at(deadline);
    deadline_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->state_ != State::kReading) return;
      self->timed_out_ = true;
      beast::error_code ignored;
      // The pending read now ends with operation_aborted, and Refuse turns that into a 408 because
      // timed_out_ was set first.
      self->stream_.socket().cancel(ignored);
    });
  }

  // The request's first byte is here: from now on it has its whole time.
  void BeginRequest() {
    state_ = State::kReading;
    head_ = HttpRequest{};
    head_.peer = peer_;
    stream_.expires_never();
    auto deadline = std::chrono::steady_clock::now() + server_.limits.request_time;
    if (server_.stopping) deadline = std::min(deadline, server_.last_read);
    ArmDeadline(deadline);
    // A Beast parser reads a single message, so each request on the connection gets a new one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.head_bytes));
    // The body's own bound is set once the head says what it is for.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (self->state_ == State::kClosed) return;
                              self->OnHead(ec);
                            });
  }

  void OnHead(beast::error_code ec) {
    if (ec) return Refuse(ec);
    const auto& req = parser_->get();
    // Counts header fields, as the parser's own limit bounds their bytes and not their number.
    if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) > server_.limits.head_lines) {
      return Fail(431);
    }
    head_.method = std::string(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    // The target is split before it is decoded: /a%3Fb?x=1 gives the path /a?b and the query x=1.
    // The query stays encoded, since ParseForm decodes its pieces itself.
    const auto question = target.find('?');
    head_.raw_path = std::string(target.substr(0, question));
    head_.path = PercentDecode(head_.raw_path, false);
    if (question != std::string_view::npos) head_.query = std::string(target.substr(question + 1));
    for (const auto& field : req) {
      head_.headers.emplace_back(
          Lower(std::string_view(field.name_string().data(), field.name_string().size())),
          std::string(field.value()));
    }
    const std::size_t limit = server_.body_limit(head_);
    const auto length = parser_->content_length();
    // A body that declares itself too long is refused before any more of it is read. A chunked one
    // has no length here, so the parser's limit stops it while it is being read.
    if (length && *length > limit) return Fail(413);
    parser_->body_limit(limit);
    // A request without a body is complete with its head, and there is nothing further to read.
    if (parser_->is_done()) return Dispatch();
    const std::string* expect = head_.Header("expect");
    // Such a client holds its body back until told to go on. Coming after the length check, this
    // does not invite a body that would get a 413.
    if (expect != nullptr && Lower(*expect) == "100-continue") {
      // Static, because async_write refers to these bytes until it completes, after this function
      // has returned.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (self->state_ == State::kClosed) return;
                                 if (ec) return self->Close();
                                 self->ReadBody();
                               });
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (self->state_ == State::kClosed) return;
                       if (ec) return self->Refuse(ec);
                       self->Dispatch();
                     });
  }

  // A request that went past a bound or was not HTTP.
  void Refuse(beast::error_code ec) {
    // Must come first: the cancelled read reports operation_aborted, which further down closes the
    // connection without an answer.
    if (timed_out_) return Fail(408);
    if (ec == http::error::header_limit) return Fail(431);
    if (ec == http::error::body_limit) return Fail(413);
    if (ec == beast::error::timeout) return Fail(408);
    // The client has gone or the socket was cancelled, so there is nobody to answer.
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted) {
      return Close();
    }
    if (ec == http::error::partial_message) return Close();
    // Compares categories, not codes, so each of the parser's remaining errors, such as a bad
    // version or a bad field, gives a 400 as well.
    if (ec.category() == http::make_error_code(http::error::bad_target).category()) return Fail(400);
    Close();
  }

  // When reading the head itself failed, head_ holds just the peer. The connection ends after this
  // answer, because what follows a request that was not fully read cannot be taken for the start
  // of a new one.
  void Fail(int status) {
    HttpResponse answer = server_.error_answer(status, head_);
    answer.status = status;
    Write(std::move(answer), true);
  }

  void Dispatch() {
    state_ = State::kHandling;
    deadline_timer_.cancel();
    // Read now, as the parser is gone by the time the answer is written.
    keep_alive_ = parser_->get().keep_alive();
    head_.body = std::move(parser_->get().body());
    parser_.reset();
    const bool head_only = head_.method == "HEAD";
    auto self = shared_from_this();
    // The handler may keep this and call it later from another thread: the answer is posted to the
    // network thread, and self keeps the session alive until then. The method is noted beforehand
    // because head_ is moved into the handler.
    HttpTransport::Respond respond = [self, head_only](HttpResponse answer) {
      asio::post(self->server_.ioc, [self, head_only, answer = std::move(answer)]() mutable {
        if (self->state_ == State::kClosed) return;
        self->Write(std::move(answer), false, head_only);
      });
    };
    server_.handler(std::move(head_), std::move(respond));
  }

  void Write(HttpResponse answer, bool close, bool head_only = false) {
    state_ = State::kWriting;
    deadline_timer_.cancel();
    ++served_;
    // served_ already includes this answer: with a limit of 100 the hundredth finds 100 < 100
    // false and closes the connection.
    const bool keep =
        !close && keep_alive_ && !server_.stopping && served_ < server_.limits.requests_per_connection;
    response_.emplace();
    auto& res = *response_;
    res.version(11);
    res.result(static_cast<unsigned>(answer.status));
    for (const auto& [name, value] : server_.common) res.set(name, value);
    // set replaces a header of the same name, so the answer's own value wins over the common one.
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    res.body() = std::move(answer.body);
    // Takes Content-Length from the body, so it has to come after the body is in place and before
    // a HEAD answer drops it.
    res.prepare_payload();
    // A 304 carries no body and so no Content-Length of its own: one of 0
    // would tell a cache the body it keeps is empty.
    if (answer.status == 304) res.erase(http::field::content_length);
    res.keep_alive(keep);
    if (head_only) res.body().clear();  // Content-Length stays that of the body
    // One limit for the whole write. When it runs out Beast closes the socket, and done gets the
    // error.
    stream_.expires_after(server_.limits.write_time);
    // The serializer refers to the response, and the write refers to both, so they are members and
    // stay until done resets them, the serializer first.
    serializer_.emplace(res);
    const auto done = [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
      if (self->state_ == State::kClosed) return;
      self->serializer_.reset();
      self->response_.reset();
      if (ec) return self->Close();
      if (keep) return self->WaitForRequest();
      self->Linger();
    };
    if (head_only) {
      http::async_write_header(stream_, *serializer_, done);
    } else {
      http::async_write(stream_, *serializer_, done);
    }
  }

  // The answer is out and the connection ends: stop sending, then read and
  // drop what the client still sends for a moment before closing.
  void Linger() {
    state_ = State::kLingering;
    beast::error_code ec;
    // Ends the sending side alone: the client sees the answer finish, while its own bytes can
    // still be read.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    stream_.expires_after(kLingerTime);
    buffer_.clear();
    Drain();
  }

  // The bytes are not committed to the buffer, so each read uses the same space again, and
  // drained_ alone keeps count of them.
  void Drain() {
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (self->state_ == State::kClosed) return;
                              self->drained_ += n;
                              if (ec || self->drained_ > kLingerBytes) return self->Close();
                              self->Drain();
                            });
  }

  beast::tcp_stream stream_;
  HttpTransport::Impl& server_;
  // key_ is what per_address counts this connection under, and is empty for one that is not
  // counted.
  std::string peer_, key_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  HttpRequest head_;
  State state_ = State::kIdle;
  std::chrono::steady_clock::time_point deadline_;  // of the request arriving
  asio::steady_timer deadline_timer_;
  bool timed_out_ = false;
  bool keep_alive_ = false;
  std::size_t served_ = 0;
  std::size_t drained_ = 0;
};

// Keeps one accept pending: each callback deals with its socket and calls this again, except after
// an error, when the timer does so, or once stopping. A refused socket gets no answer and is
// closed as it goes out of scope.
void HttpTransport::Impl::Accept() {
  acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: try again in a moment rather than
      // spin or give up.
      if (ec != asio::error::operation_aborted) {
        // The callback holds the timer, which would otherwise be destroyed on return and cancel
        // its own wait.
        auto timer = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) {
          if (!stopping) Accept();
        });
      }
      return;
    }
    beast::error_code peer_ec;
    const tcp::endpoint remote = socket.remote_endpoint(peer_ec);
    // The endpoint cannot be read when the peer has already gone; such a connection is dropped
    // without being counted as refused.
    if (!peer_ec && sessions.size() < limits.connections) {
      auto address = remote.address();
      // Unwrapped before the loopback test, since is_loopback on an IPv6 address knows just ::1
      // and would miss a mapped IPv4 loopback.
      if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
      }
      const std::string peer = address.to_string();
      const bool counted = !(limits.exempt_loopback && address.is_loopback());
      const std::string key = counted ? ClientKey(peer) : std::string();
      if (!counted || per_address[key] < limits.per_address) {
        if (counted) ++per_address[key];
        // Sends small answers at once instead of holding them back to be joined with later data; a
        // failure here is ignored.
        socket.set_option(tcp::no_delay(true), peer_ec);
        auto session = std::make_shared<Session>(std::move(socket), *this, peer, key);
        // Entered before it starts, so that BeginStop and Leave can find it from its first read
        // on.
        sessions.emplace(session.get(), session);
        open = sessions.size();
        session->Start();
      } else {
        ++refused;
      }
    } else if (!peer_ec) {
      ++refused;
    }
    Accept();
  });
}

// key refers to the session's own member. That holds here because the caller keeps the session
// alive, and erasing a weak entry does not destroy it.
void HttpTransport::Impl::Leave(Session* session, const std::string& key) {
  sessions.erase(session);
  open = sessions.size();
  if (!key.empty()) {
    const auto it = per_address.find(key);
    if (it != per_address.end() && --it->second == 0) per_address.erase(it);
  }
  FinishIfEmpty();
}

void HttpTransport::Impl::BeginStop(std::chrono::milliseconds grace) {
  if (stopping) return;
  stopping = true;
  beast::error_code ec;
  acceptor.close(ec);
  // OnStop can close a session, and Leave then erases it from the map, which would break a loop
  // running over the map itself.
  std::vector<std::shared_ptr<Session>> live;
  for (auto& [raw, weak] : sessions) {
    if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  // Requests still arriving get at most half the grace, so that their
  // answers (a 408 among them) still go out within it.
  last_read = std::chrono::steady_clock::now() + grace / 2;
  for (auto& s : live) s->OnStop(last_read);
  grace_timer.expires_after(grace);
  // When the grace is over the context stops even with answers still being made or written.
  grace_timer.async_wait([this](beast::error_code wait_ec) {
    if (wait_ec) return;
    guard.reset();
    ioc.stop();
  });
  FinishIfEmpty();
}

// Called by Leave and by BeginStop, so Run returns as soon as the last connection has gone, or at
// once when there was none, without waiting out the grace.
void HttpTransport::Impl::FinishIfEmpty() {
  if (stopping && sessions.empty()) {
    grace_timer.cancel();
    guard.reset();
    ioc.stop();
  }
}

HttpTransport::HttpTransport(TransportLimits limits, BodyLimit body_limit, Handler handler,
                             ErrorAnswer error_answer, HttpHeaders common_headers)
    : impl_(std::make_shared<Impl>(limits, std::move(body_limit), std::move(handler), std::move(error_answer),
                                   std::move(common_headers))) {}

HttpTransport::~HttpTransport() {
  // Handlers still queued hold sessions; they go with the context.
  impl_->ioc.stop();
}

// Binds the port and starts listening, but accepts nothing until Run. The host must be a numeric
// address, as names are not resolved.
base::Status HttpTransport::Listen(const std::string& host, int port) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return base::Fail("cannot listen on " + host + ": not an IP address");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto& acceptor = impl_->acceptor;
  // Reads ec by reference, so it reports the step that has just failed, and closes the acceptor so
  // that no half-opened socket is left.
  const auto failed = [&](const char* what) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return base::Fail(std::string("cannot listen on ") + (address.is_v6() ? "[" + host + "]" : host) + ":" +
                      std::to_string(port) + ": " + what + ": " + ec.message());
  };
  if (acceptor.open(endpoint.protocol(), ec)) return failed("socket");
  // SO_REUSEADDR lets a restarted server bind while old connections linger;
  // unlike SO_REUSEPORT it never lets two servers share a port.
  if (acceptor.set_option(asio::socket_base::reuse_address(true), ec)) return failed("socket option");
  // An IPv6 socket then takes IPv6 alone, whatever the system's default, which leaves the same
  // port free for an IPv4 socket.
  if (address.is_v6() && acceptor.set_option(asio::ip::v6_only(true), ec)) return failed("socket option");
  if (acceptor.bind(endpoint, ec)) return failed("bind");
  if (acceptor.listen(asio::socket_base::max_listen_connections, ec)) return failed("listen");
  // Read back from the socket because port 0 lets the system choose one.
  impl_->port = acceptor.local_endpoint(ec).port();
  return {};
}

int HttpTransport::port() const { return impl_->port; }

// Blocks until the server has stopped. Accept is posted so that it first runs on this thread, like
// everything else that touches the sessions.
void HttpTransport::Run() {
  asio::post(impl_->ioc, [impl = impl_.get()] { impl->Accept(); });
  impl_->ioc.run();
}

// Returns at once, without waiting for connections to end; the return of Run shows that the stop
// is complete.
void HttpTransport::Stop(std::chrono::milliseconds grace) {
  asio::post(impl_->ioc, [impl = impl_.get(), grace] { impl->BeginStop(grace); });
}

std::size_t HttpTransport::Connections() const { return impl_->open.load(); }

std::size_t HttpTransport::RefusedConnections() const { return impl_->refused.load(); }

}  // namespace potamop::ranking
