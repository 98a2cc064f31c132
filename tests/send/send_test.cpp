// potamop-send as a player runs it: against a potamop-ranking of the test's
// own on a loopback port (a scratch SQLite board) with records made by the
// game's own recorder, at an address nobody listens on, at a TLS server
// whose certificate nobody vouches for, and with command lines it must
// refuse before sending anything.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/install/run_program.h"
#include "tests/ranking/ranking_process.h"
#include "tests/support/files.h"
#include "tests/support/param_name.h"

namespace {

using potamop::ranking::testing::RankingProcess;
using potamop::ranking::testing::TestDatabase;
using potamop::testing::ParamName;
using potamop::testing::RunProgram;
using potamop::testing::ScratchDir;
using potamop::testing::WriteFile;

// potamop-send with `args` and a locale of `env` ("LANG=C" and the like)
// and nothing else from ours (no proxy settings, say).
potamop::testing::Result Send(const std::vector<std::string>& args,
                              std::vector<std::string> env = {"LANG=C"}) {
  env.push_back("PATH=/usr/bin:/bin");
  return RunProgram(POTAMOP_SEND_PATH, args, &env);
}

// A record of game `seed`, made by the game's own recorder.
std::string MakeRecord(const std::filesystem::path& dir, int seed) {
  const std::string file = (dir / ("game-" + std::to_string(seed) + ".pmr")).string();
  const std::string command =
      std::string(POTAMOP_MAKE_RECORD_PATH) + " " + std::to_string(seed) + " 300 " + file + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return file;
}

// A loopback socket, listening when asked; closed at the end.
struct LoopbackSocket {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  explicit LoopbackSocket(bool listening) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || (listening && listen(fd, 4) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~LoopbackSocket() { close(fd); }
};

class Ranking : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    ASSERT_TRUE(server_.Start(dir_.Path(), {"--db", db_.url()})) << server_.Errors();
    to_ = "http://127.0.0.1:" + std::to_string(server_.port()) + "/ranking";
  }

  ScratchDir dir_{"potamop-send"};
  TestDatabase db_{dir_.Path()};
  RankingProcess server_;
  std::string to_;
};

// Rows in order on one board: each record goes in once, a repeat and a file
// that is no record are refused in the player's language, a file over the
// ranking's bound is not sent, and one record's trouble does not stop the
// next (only its exit status tells).
TEST_F(Ranking, RecordsGoInOnceAndEachRefusalIsTold) {
  const std::string first = MakeRecord(dir_.Path(), 5101), second = MakeRecord(dir_.Path(), 5102),
                    third = MakeRecord(dir_.Path(), 5103);
  const std::string not_a_record = (dir_.Path() / "notes.pmr").string();
  WriteFile(not_a_record, "these are not the bytes of a game\n");
  const std::string too_big = (dir_.Path() / "big.pmr").string();
  WriteFile(too_big, std::string((1 << 20) + 1, '\0'));
  const std::string name = "ポタ 太郎+&%";  // every one of them escaped in the address

  struct Row {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> env;
    int status;
    std::string out;  // a regular expression that stdout matches, "" for nothing printed
    std::string err;  // what stderr holds, "" for nothing printed
  };
  const auto plain = [](const std::string& text) {  // `text` as a regular expression matching only it
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  const std::string entry = ": place [0-9]+, score [0-9]+: " + plain(to_) + "/games/([0-9]+)\n";
  const std::vector<Row> rows = {
      {"a record goes in", {first}, {"LANG=C"}, 0, plain(first) + entry, ""},
      {"the same one again",
       {first},
       {"LANG=C"},
       1,
       "",
       first + ": refused (HTTP 409): this game record was sent before"},
      {"again, in Japanese",
       {first},
       {"LANGUAGE=ja:en", "LANG=en_US.UTF-8"},
       1,
       "",
       first + ": 受け付けられませんでした（HTTP 409）: このゲーム記録はもう登録されています。"},
      {"no record",
       {not_a_record},
       {"LC_ALL=C.UTF-8", "LANG=ja_JP.UTF-8"},
       1,
       "",
       not_a_record + ": refused (HTTP 422): the record cannot be read: "},
      {"over 1 MiB, then a record",
       {too_big, second},
       {"LANG=C"},
       1,
       plain(second) + entry,
       too_big + ": over 1 MiB, more than the ranking takes: not sent"},
      {"a missing file, then a record",
       {"missing.pmr", third},
       {"LANG=C"},
       2,
       plain(third) + entry,
       "missing.pmr: cannot read: no such file"},
  };
  std::vector<std::string> ids;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> args = row.records;
    args.insert(args.end(), {"--name", name, "--to", to_ + "/"});
    const auto r = Send(args, row.env);
    EXPECT_EQ(r.status, row.status) << r.err;
    std::smatch m;
    if (row.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else if (std::regex_match(r.out, m, std::regex(row.out))) {
      ids.push_back(m[1]);
    } else {
      ADD_FAILURE() << "stdout: " << r.out;
    }
    if (row.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }
  }

  // The printed addresses are the entries' pages, and the board has the
  // three records under the name as it was typed.
  httplib::Client client("127.0.0.1", server_.port());
  ASSERT_EQ(ids.size(), 3u);
  for (const std::string& id : ids) {
    const auto page = client.Get("/ranking/games/" + id);
    EXPECT_TRUE(page && page->status == 200) << id;
  }
  const auto top = client.Get("/ranking/api/top");
  ASSERT_TRUE(top && top->status == 200);
  const auto entries = nlohmann::json::parse(top->body)["entries"];
  ASSERT_EQ(entries.size(), 3u) << top->body;
  for (const auto& e : entries) {
    EXPECT_EQ(e["name"], name);
    EXPECT_EQ(e["verified"], true);
  }
}

// Refused before anything is sent, or nothing to send to: status 2 each.
struct Refusal {
  const char* what;
  std::vector<std::string> args;  // "{file}": a readable file; "{closed}": a port nobody listens on
  std::string err;
};

class CommandLine : public ::testing::TestWithParam<Refusal> {};

TEST_P(CommandLine, ExitsWithTwo) {
  ScratchDir dir("potamop-send");
  const std::string file = (dir.Path() / "game.pmr").string();
  WriteFile(file, "a game");
  const int closed = LoopbackSocket(false).port;  // bound, then closed again
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    a = std::regex_replace(a, std::regex("\\{file\\}"), file);
    args.push_back(std::regex_replace(a, std::regex("\\{closed\\}"), std::to_string(closed)));
  }
  const auto r = Send(args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    ::testing::Values(
        Refusal{"no record", {"--name", "a"}, "no record given"},
        Refusal{"no name", {"{file}"}, "no name: give the name the board shows with --name NAME"},
        Refusal{"empty name", {"{file}", "--name="}, "no name"},
        Refusal{"name twice", {"{file}", "--name", "a", "--name=b"}, "given twice: --name"},
        Refusal{"name without its value", {"{file}", "--name"}, "a value must follow --name"},
        Refusal{"unknown option", {"{file}", "--name", "a", "--insecure"}, "unknown option: --insecure"},
        Refusal{"not http", {"{file}", "--name", "a", "--to", "ftp://127.0.0.1/ranking"}, "--to takes"},
        Refusal{"with a query", {"{file}", "--name", "a", "--to", "http://127.0.0.1/r?x=1"}, "--to takes"},
        Refusal{"no one listens",
                {"{file}", "{file}", "--name", "a", "--to", "http://127.0.0.1:{closed}/ranking"},
                "cannot reach http://127.0.0.1:"}),
    [](const auto& info) { return ParamName(info.param.what); });

// A server whose certificate is its own (self-signed for 127.0.0.1) is no
// ranking: the handshake is refused and nothing is sent.
TEST(Tls, AnUnvouchedCertificateIsRefused) {
  ScratchDir dir("potamop-send");
  const std::string key = (dir.Path() / "key.pem").string(), cert = (dir.Path() / "cert.pem").string();
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
      "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2> /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ASSERT_EQ(SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM), 1);
  LoopbackSocket listener(true);
  const std::string record = (dir.Path() / "game.pmr").string();
  WriteFile(record, "a game");

  bool handshake_done = false;
  std::thread server([&] {
    pollfd p{listener.fd, POLLIN, 0};
    if (poll(&p, 1, 30000) != 1) return;  // a bound, should the tool never come
    const int conn = accept(listener.fd, nullptr, nullptr);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, conn);
    handshake_done = SSL_accept(ssl) == 1;
    SSL_free(ssl);
    close(conn);
  });
  const auto r =
      Send({record, "--name", "a", "--to", "https://127.0.0.1:" + std::to_string(listener.port) + "/r"});
  server.join();
  SSL_CTX_free(ctx);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("certificate"), std::string::npos) << r.err;
  EXPECT_FALSE(handshake_done);
}

}  // namespace
