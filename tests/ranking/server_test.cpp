// The server in one process, over real loopback sockets, with a board kept
// in memory: the per-address connection bound, pages answered while every
// proof slot is busy, stills that cannot be drawn, SIGTERM's grace, the
// client a request counts against, and the request parsers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ranking/http/client_address.h"
#include "ranking/http/form.h"
#include "ranking/routes/server.h"
#include "tests/ranking/fake_board.h"
#include "tests/ranking/game_records.h"

namespace potamop::ranking::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A connection to the server under test; reads time out after 5 s.
class Connection {
 public:
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Connection() { close(fd_); }
  bool connected() const { return connected_; }
  // The "!" is there because GCC warns about an ignored result of write even behind a plain cast
  // to void.
  void Send(const std::string& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  // Everything until the server closes (or the read times out).
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// "Connection: close" has the server end the connection after its answer; otherwise ReadAll would
// sit until the read times out.
std::string Get(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";
}

// All uploads come from loopback, so the forwarded address is what makes them count as different
// clients.
std::string PostRecord(const std::string& bytes, const std::string& client) {
  return "POST /ranking/api/records?name=r HTTP/1.1\r\nHost: test\r\nConnection: close\r\nX-Forwarded-For: " +
         client + "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
}

class ServerTest : public ::testing::Test {
 protected:
  void Start(ServerConfig config) {
    server_ = std::make_unique<RankingServer>(board_, prover_.prover(), std::move(config));
    ASSERT_TRUE(server_->Listen("127.0.0.1", 0).ok());
    running_ = std::async(std::launch::async, [this] { server_->Run(); });
  }
  void TearDown() override {
    prover_.Release();
    if (server_) {
      server_->Stop();
      running_.wait();
    }
  }
  // The status of one exchange on a new connection, and how long it took.
  int Status(const std::string& request, std::chrono::milliseconds* took = nullptr) {
    const auto start = Clock::now();
    Connection c(server_->port());
    c.Send(request);
    const std::string answer = c.ReadAll();
    if (took != nullptr) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
  }
  void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // The server works on board_, so the board is declared before it and destroyed after it.
  // running_ comes last and goes first: a future from std::async blocks in its destructor until
  // Run has returned, which is why TearDown must stop the server before.
  FakeBoard board_;
  FakeProver prover_;
  std::unique_ptr<RankingServer> server_;
  std::future<void> running_;
};

TEST_F(ServerTest, ConnectionsFromOneAddressAreBounded) {
  ServerConfig config;
  config.limits.exempt_loopback = false;  // all of the test's connections come from 127.0.0.1
  config.limits.per_address = 3;
  Start(config);
  std::vector<std::unique_ptr<Connection>> open;
  for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<Connection>(server_->port()));
  // connect succeeds as soon as the kernel has the connection, perhaps before the server has
  // accepted it. Only when the server counts three is the next one sure to be the fourth.
  WaitFor([&] { return server_->Connections() == 3; });
  ASSERT_EQ(server_->Connections(), 3u);
  {
    // The fourth is closed at once, unanswered.
    Connection refused(server_->port());
    refused.Send(Get("/healthz"));
    EXPECT_EQ(refused.ReadAll(), "");
  }
  open.pop_back();
  // The server has to notice the close before the place is free; the request below is then the
  // third connection again, which the bound allows.
  WaitFor([&] { return server_->Connections() == 2; });
  EXPECT_EQ(Status(Get("/healthz")), 200);
}

TEST_F(ServerTest, PagesAreAnsweredWhileEveryProofSlotIsBusy) {
  ServerConfig config;
  config.proof_workers = 1;
  config.proofs_waiting = 1;
  Start(config);
  // One re-run held, one waiting: the queue is full.
  auto held = std::async(std::launch::async, [&] { return Status(PostRecord("game:wait1:7", "192.0.2.1")); });
  // The first record must hold the only worker before the second is sent, or the two could change
  // places.
  WaitFor([&] { return prover_.held() == 1; });
  auto queued =
      std::async(std::launch::async, [&] { return Status(PostRecord("game:wait2:8", "192.0.2.2")); });
  // held() counts only re-runs that have started, so nothing shows that the second record has
  // reached the queue; the pause gives it time to.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  Connection busy(server_->port());
  // This client has sent nothing before and its record would not be held, so the 503 comes from
  // the full queue.
  busy.Send(PostRecord("game:g3:9", "192.0.2.3"));
  const std::string answer = busy.ReadAll();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
  EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
  for (const char* path : {"/ranking/", "/healthz", "/ranking/api/top"}) {
    std::chrono::milliseconds took{};
    EXPECT_EQ(Status(Get(path), &took), 200) << path;
    // With both proofs still blocked, a page that had to wait for a proof slot could not be
    // answered in this time.
    EXPECT_LT(took.count(), 1000) << path;
  }
  // Both uploads were only delayed: once released, the running one and the queued one are entered
  // as usual.
  prover_.Release();
  EXPECT_EQ(held.get(), 201);
  EXPECT_EQ(queued.get(), 201);
}

// Memory that cannot be had, or any other fault inside, ends that request's
// answer (503 with a time to come back, or 500), never the server.
TEST_F(ServerTest, AFaultEndsItsRequestNotTheServer) {
  Start(ServerConfig{});
  const struct {
    bool FakeBoard::*fault;
    int page, record;
  } cases[] = {{&FakeBoard::out_of_memory, 503, 503}, {&FakeBoard::broken, 500, 500}};
  for (const auto& c : cases) {
    board_.*c.fault = true;
    EXPECT_EQ(Status(Get("/ranking/")), c.page);
    EXPECT_EQ(Status(Get("/ranking/api/top")), c.page);
    EXPECT_EQ(Status(PostRecord("game:fault:5", "192.0.2.40")), c.record);
    board_.*c.fault = false;
    EXPECT_EQ(Status(Get("/ranking/")), 200) << "the server answers on";
  }
}

// A still that cannot be drawn now is 503 with a time to come back; one that
// never can (a record this server cannot re-run) is not found; the pages are
// answered throughout.
TEST_F(ServerTest, StillsThatCannotBeDrawnAreToldApart) {
  ServerConfig config;
  config.make_canvas = []() -> std::unique_ptr<TextCanvas> { throw FontError("no typeface here"); };
  Start(config);
  ASSERT_TRUE(board_.Add(Submission{"p", 10, true, 1, "d1", 3000, "r", GameRecord(21, 200), {}, {}}));
  ASSERT_TRUE(board_.Add(Submission{"q", 9, true, 2, "d2", 3000, "r", "not a record", {}, {}}));
  ::testing::internal::CaptureStderr();
  Connection c(server_->port());
  c.Send(Get("/ranking/games/1.png"));
  const std::string answer = c.ReadAll();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
  EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
  EXPECT_NE(log.find("no typeface here"), std::string::npos) << log;
  EXPECT_EQ(Status(Get("/ranking/games/2.png")), 404);
  for (const char* path : {"/ranking/games/1", "/ranking/games/2", "/ranking/", "/healthz"}) {
    EXPECT_EQ(Status(Get(path)), 200) << path;
  }
}

TEST_F(ServerTest, StopDropsIdleClientsAndAnswersArrivingRequestsWithinTheGrace) {
  ServerConfig config;
  config.stop_grace = std::chrono::milliseconds(1000);
  Start(config);
  Connection idle(server_->port());
  Connection slow(server_->port());
  // The head breaks off inside the Host line with no blank line after it, so the server has a
  // request begun but not whole.
  slow.Send("GET /healthz HTTP/1.1\r\nHost: te");
  // Both clients must be known to the server before Stop, or one might never have been accepted.
  WaitFor([&] { return server_->Connections() == 2; });
  const auto start = Clock::now();
  server_->Stop();
  EXPECT_EQ(idle.ReadAll(), "");
  // The slow request had half the grace to come whole: a 408.
  EXPECT_TRUE(slow.ReadAll().starts_with("HTTP/1.1 408"));
  running_.wait();
  // The grace of 1000 ms plus 500 ms of slack for a busy machine.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(ClientOf, ForwardedForCountsOnlyFromALoopbackPeer) {
  const auto client = [](std::string peer, std::string forwarded) {
    HttpRequest req;
    req.peer = std::move(peer);
    // An empty string stands for a request without the header, not for one with an empty value.
    if (!forwarded.empty()) req.headers.emplace_back("x-forwarded-for", std::move(forwarded));
    return ClientOf(req);
  };
  // Of several forwarded addresses the last one counts; the ones before it may be whatever the
  // client itself sent.
  EXPECT_EQ(client("127.0.0.1", "198.51.100.1, 203.0.113.9"), "203.0.113.9");
  // Both IPv6 addresses begin with the groups 2001:db8:0:0 and differ after them, yet must count
  // as one client, so changing the lower half gains no new allowance. Upper and lower case are the
  // same too.
  EXPECT_EQ(client("::1", "2001:DB8::7"), client("127.0.0.1", "2001:db8:0:0:ffff::1"));
  EXPECT_EQ(client("203.0.113.5", "198.51.100.1"), "203.0.113.5");
  EXPECT_EQ(client("127.0.0.1", ""), "127.0.0.1");
}

TEST(RequestParsers, FormsQueriesAndMultipartBodies) {
  // The flag turns "+" into a space, as in forms; without it, below, the plus stays. The
  // unfinished "%2" is kept as it came.
  EXPECT_EQ(PercentDecode("a%20b+c%2", true), "a b c%2");
  EXPECT_EQ(PercentDecode("%E3%83%9D+", false), "ポ+");
  // The empty piece between "&&" is dropped, a name without "=" gets an empty value, repeated
  // names stay in their order, and only the first "=" splits, so x is "a=b".
  EXPECT_EQ(ParseForm("name=%E3%83%9D&&score=1&name&x=a=b"),
            (HttpHeaders{{"name", "ポ"}, {"score", "1"}, {"name", ""}, {"x", "a=b"}}));

  const std::string type = "multipart/form-data; boundary=\"XyZ\"";
  // The record's content holds a line "--Xy", which starts like the delimiter "--XyZ" but is not
  // one, so it must stay in the content. The line break just before a real delimiter belongs to
  // the delimiter.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nポタ\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"record\"; filename=\"a.pmr\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n\x89PMR\r\n--Xy\r\n"
      "--XyZ--\r\n";
  const auto parts = ParseMultipart(type, body);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "name");
  EXPECT_EQ((*parts)[0].content, "ポタ");
  EXPECT_FALSE((*parts)[0].filename.has_value());
  EXPECT_EQ((*parts)[1].filename, "a.pmr");
  EXPECT_EQ((*parts)[1].content, "\x89PMR\r\n--Xy");

  // Malformed or other bodies: nothing, never a crash.
  for (const auto& [what, t, b] : std::vector<std::tuple<const char*, std::string, std::string>>{
           {"not multipart", "text/plain", body},
           {"no boundary", "multipart/form-data", body},
           {"unclosed", type, body.substr(0, body.size() - 10)},
           {"part without a name", type, "--XyZ\r\nContent-Type: x\r\n\r\nv\r\n--XyZ--"},
           {"no head end", type, "--XyZ\r\nContent-Disposition: form-data; name=a"},
           {"empty", type, ""},
       }) {
    // For "unclosed", the 10 bytes cut off are the 9 of the closing line with its line break and
    // one more, so no closing delimiter is left.
    EXPECT_FALSE(ParseMultipart(t, b).has_value()) << what;
  }
  std::string many;
  // Each part is well formed and the body is closed, so the count of 17 is the only ground for
  // refusal.
  for (int i = 0; i < 17; ++i) many += "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\nv\r\n";
  EXPECT_FALSE(ParseMultipart(type, many + "--XyZ--").has_value()) << "over 16 parts";
}

}  // namespace
}  // namespace potamop::ranking::testing
