// The ranking server's contract, endpoint by endpoint, against a real
// potamop-ranking on a loopback port, on SQLite or (when the test command
// started one) PostgreSQL. Every test has a server and a board of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "game/game.h"
#include "platform/png_io.h"
#include "ranking/http/gzip.h"
#include "ranking/submissions/prover.h"
#include "ranking_process.h"
#include "records/format.h"
#include "records/verify.h"
#include "tests/support/files.h"
#include "web/files.h"

namespace potamop::ranking::testing {
namespace {

using nlohmann::json;
using potamop::testing::ReadFile;
using potamop::testing::ScratchDir;

// A test counts against the per-client limit as a client of its own, and
// takes another when it wants a second: the server takes X-Forwarded-For
// from loopback peers (a local proxy).
std::string NewClient() {
  static std::atomic<int> next{1};
  const int n = next++;
  return "10.11." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

std::string Pass(std::int32_t score) { return std::to_string(PassCode(score)); }

// A server on a fresh board for each test, stopped by SIGTERM at its end.
class RankingApi : public ::testing::Test {
 protected:
  // The HTTP client writes without MSG_NOSIGNAL: a server that resets a
  // connection must fail the test with a message, not end the test program.
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    // The client address is new for each test, so submissions of an earlier test cannot use up
    // this one's allowance.
    client_ = NewClient();
    ASSERT_FALSE(db_.url().empty());
    ASSERT_TRUE(server_.Start(dir_.Path(), {"--db", db_.url()})) << server_.Errors();
  }
  void TearDown() override {
    // When SetUp failed before a server was running there is no process to stop, and the failure
    // is already reported.
    if (server_.pid() <= 0) return;
    // The result is a wait status, not an exit code, so it is taken apart with WIFEXITED and
    // WEXITSTATUS. A server that crashes or exits with an error on SIGTERM therefore fails
    // whichever test it served.
    const int status = server_.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << server_.Errors();
  }

  // Each call builds a new HTTP client with the address held in client_ at that moment. Assigning
  // client_ affects later calls only; a client a test already holds keeps the address it was made
  // with.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server_.port());
    c.set_default_headers({{"X-Forwarded-For", client_}});
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Result PostScoreJson(const json& body) {
    // dump() throws on strings that are not valid UTF-8, so tests of such names have to go through
    // PostScoreForm.
    return Client().Post("/ranking/api/scores", body.dump(), "application/json");
  }
  httplib::Result PostScoreForm(const httplib::Params& fields) {
    return Client().Post("/ranking/api/scores", fields);
  }
  // The best of a kind's board; without a kind, the board every address
  // shows: proven entries.
  std::vector<json> Top(int limit = 100, const char* kind = nullptr) {
    // The kind parameter is left out entirely when it is null, so that the server's own default is
    // what gets tested.
    auto r = Client().Get(("/ranking/api/top?limit=" + std::to_string(limit) +
                           (kind != nullptr ? std::string("&kind=") + kind : std::string()))
                              .c_str());
    // A function that returns a value cannot use ASSERT, so a request without an answer is
    // recorded as a failure and yields an empty list.
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body)["entries"].get<std::vector<json>>() : std::vector<json>{};
  }
  std::vector<json> Typed(int limit = 100) { return Top(limit, "typed"); }
  // On either kind's board.
  bool OnBoard(const std::string& name) {
    // Looks at the best 100 of each kind only, which is enough because every test starts with an
    // empty board and enters far fewer.
    for (const char* kind : {"proven", "typed"}) {
      for (const json& e : Top(100, kind)) {
        if (e["name"] == name) return true;
      }
    }
    return false;
  }
  // potamop-ranking admin on this test's board: its exit status, what it
  // printed in `output` and its one line of error in `errors`.
  int Admin(const std::vector<std::string>& command, std::string* output = nullptr,
            std::string* errors = nullptr) {
    // The words of the command follow the database option, as in: admin --db URL hide 7 --reason
    // r.
    std::vector<std::string> args = {"admin", "--db", db_.url()};
    args.insert(args.end(), command.begin(), command.end());
    std::string said;
    const int status = RankingProcess::Run(dir_.Path(), args, said, output);
    if (errors != nullptr) *errors = said;
    // -1 stands for a process that did not exit by itself, such as one ended by a signal, and so
    // matches none of the expected statuses 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Members end in reverse order: the server stops before its database is
  // dropped and its folder removed.
  ScratchDir dir_{"potamop-ranking"};
  // Built from dir_.Path(), so dir_ has to stay declared before it.
  TestDatabase db_{dir_.Path()};
  RankingProcess server_;
  std::string client_;
};

void ExpectJsonError(const httplib::Result& r, int status) {
  // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, status) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  // Parsing with exceptions off turns a body that is not JSON into a discarded value, which the
  // is_object check then reports together with the body.
  const json j = json::parse(r->body, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r->body;
  EXPECT_TRUE(j.contains("error") && j["error"].is_string() && !j["error"].get<std::string>().empty())
      << r->body;
}

TEST_F(RankingApi, HealthPageAndSecurityHeaders) {
  auto c = Client();
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok");
  // The board answers with and without the final slash directly, not by a redirect, since the
  // client would show a 3xx status here.
  for (const char* path : {"/ranking", "/ranking/"}) {
    auto page = c.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<form"), std::string::npos);
    EXPECT_NE(page->body.find("enctype=\"multipart/form-data\""), std::string::npos);
    const std::string csp = page->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  }
  auto css = c.Get("/ranking/ranking.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
  // An address that does not exist under the base gets the same JSON error form as the API.
  ExpectJsonError(c.Get("/ranking/nothing-here"), 404);
}

TEST_F(RankingApi, TypedScoreWithItsCheckNumberGoesOnTheBoardUnverified) {
  auto r = PostScoreForm({{"name", "typed-form"}, {"score", "167"}, {"pass", Pass(167)}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const json added = json::parse(r->body);
  EXPECT_TRUE(added["id"].is_number_integer());
  // Only a lower bound is asked here; the exact places are checked in the tests of order and of
  // kinds.
  EXPECT_GE(added["place"].get<int>(), 1);

  // JSON, numbers as numbers or as text, leading zeros, the two ends of the range.
  for (const auto& [score, pass] :
       std::vector<std::pair<json, json>>{{json(0), json(PassCode(0))},
                                          {json(2147483647), json(Pass(2147483647))},
                                          {json("00167"), json(PassCode(167))}}) {
    // The JSON type of a field does not matter, its digits do: the text "00167" is read as 167 and
    // so needs the check number of 167.
    auto j = PostScoreJson({{"name", "typed-json"}, {"score", score}, {"pass", pass}});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->status, 201) << score << " " << pass << " " << j->body;
  }

  bool found = false;
  for (const json& e : Typed()) {
    if (e["name"] == "typed-json" && e["score"] == 2147483647) {
      found = true;
      // The right check number lets a typed score in but does not make it verified; only a game
      // record does that.
      EXPECT_EQ(e["verified"], false);
      EXPECT_TRUE(std::regex_match(e["submitted"].get<std::string>(),
                                   std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
          << e;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(RankingApi, WrongCheckNumberIsRefusedAndLeavesTheBoard) {
  // These are well-formed or at least numeric, yet wrong: one too high, zero, the check number of
  // the neighbouring score, the right digits with a minus sign, and a number far beyond 64 bits.
  // They get 422, while text that is no number gets 400 in the next test.
  for (const std::string& pass :
       {std::to_string(PassCode(2147483647) + 1), std::string("0"), Pass(2147483646),
        std::string("-") + Pass(2147483647), std::string("99999999999999999999999")}) {
    auto r = PostScoreForm({{"name", "wrong-pass"}, {"score", "2147483647"}, {"pass", pass}});
    ExpectJsonError(r, 422);
  }
  EXPECT_FALSE(OnBoard("wrong-pass"));
}

TEST_F(RankingApi, MissingOrMalformedFieldsAre400) {
  // The valid check number for the score used in most cases, so that such a case is refused for
  // its one defect and not for a wrong pass.
  const std::string ok = Pass(2147483647);
  // The limit counts characters, not bytes: these 20 characters take 60 bytes in UTF-8 and are
  // accepted at the end of the test, while one letter more is refused.
  const std::string twenty = "ポタモップポタモップポタモップポタモップ";  // 20 characters
  struct Case {
    const char* what;
    json body;
  };
  // Each case spoils one field. 2147483648 is one more than the largest 32-bit score, and the
  // bytes C2 85 encode the control character U+0085, which is valid UTF-8 and has to be caught as
  // a control character.
  const std::vector<Case> cases = {
      {"no name", {{"score", 2147483647}, {"pass", ok}}},
      {"no score", {{"name", "bad"}, {"pass", ok}}},
      {"no pass", {{"name", "bad"}, {"score", 2147483647}}},
      {"empty name", {{"name", ""}, {"score", 2147483647}, {"pass", ok}}},
      {"21 characters", {{"name", twenty + "x"}, {"score", 2147483647}, {"pass", ok}}},
      {"newline in name", {{"name", "bad\nname"}, {"score", 2147483647}, {"pass", ok}}},
      {"DEL in name", {{"name", "bad\x7f"}, {"score", 2147483647}, {"pass", ok}}},
      {"C1 control in name", {{"name", "bad\xc2\x85"}, {"score", 2147483647}, {"pass", ok}}},
      {"name as a number", {{"name", 12}, {"score", 2147483647}, {"pass", ok}}},
      {"negative score", {{"name", "bad"}, {"score", -1}, {"pass", Pass(-1)}}},
      {"score too large", {{"name", "bad"}, {"score", 2147483648LL}, {"pass", ok}}},
      {"fractional score", {{"name", "bad"}, {"score", 167.5}, {"pass", Pass(167)}}},
      {"score with a space", {{"name", "bad"}, {"score", " 167"}, {"pass", Pass(167)}}},
      {"score in full-width digits", {{"name", "bad"}, {"score", "１６７"}, {"pass", Pass(167)}}},
      {"score as true", {{"name", "bad"}, {"score", true}, {"pass", ok}}},
      {"pass not a number", {{"name", "bad"}, {"score", 2147483647}, {"pass", "abc"}}},
      {"empty pass", {{"name", "bad"}, {"score", 2147483647}, {"pass", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectJsonError(PostScoreJson(c.body), 400);
  }
  // Invalid UTF-8 cannot travel in JSON text; it comes form-encoded.
  ExpectJsonError(PostScoreForm({{"name", "bad\xff\xfe"}, {"score", "2147483647"}, {"pass", ok}}), 400);
  // C0 AF is an overlong form of "/", which a strict UTF-8 check refuses although its bits decode
  // to a plain character.
  ExpectJsonError(PostScoreForm({{"name", "bad\xc0\xaf"}, {"score", "2147483647"}, {"pass", ok}}), 400);
  // The parameters allow a repeated key, so both names are sent; the server has to refuse instead
  // of picking one of them.
  ExpectJsonError(PostScoreForm({{"name", "bad"}, {"name", "bad2"}, {"score", "2147483647"}, {"pass", ok}}),
                  400);
  // Valid JSON that is not an object, JSON that breaks off, and a content type that is neither
  // JSON nor a form: all three are the sender's error and get 400.
  ExpectJsonError(Client().Post("/ranking/api/scores", "[1,2]", "application/json"), 400);
  ExpectJsonError(Client().Post("/ranking/api/scores", "{\"name\":", "application/json"), 400);
  ExpectJsonError(Client().Post("/ranking/api/scores", "name=bad", "text/plain"), 400);
  EXPECT_FALSE(OnBoard("bad"));

  // The longest name and a name that looks like markup are fine.
  auto r = PostScoreJson({{"name", twenty}, {"score", 5}, {"pass", Pass(5)}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << r->body;
}

TEST_F(RankingApi, TopIsBestFirstEarlierFirstAmongEqualsAndBounded) {
  // Two equal scores between a higher and a lower one.
  const std::int32_t high = 2147480000;
  // "order-b" is sent before "order-c" with the same score, so the earlier one must come first.
  // The best score is not sent first, so the order of arrival alone would give a wrong list.
  const std::vector<std::pair<std::string, std::int32_t>> sent = {
      {"order-b", high}, {"order-a", high + 5}, {"order-c", high}, {"order-d", high - 1}};
  for (const auto& [name, score] : sent) {
    auto r = PostScoreJson({{"name", name}, {"score", score}, {"pass", PassCode(score)}});
    ASSERT_TRUE(r && r->status == 201);
  }
  std::vector<std::string> order;
  std::int64_t last_place = 0;
  // Starts at the largest possible score, so the first entry passes the comparison below.
  std::int32_t last_score = INT32_MAX;
  for (const json& e : Typed(100)) {
    // Places count on through equal scores: the two entries with the same score stand at 2 and 3,
    // not both at 2.
    EXPECT_EQ(e["place"].get<std::int64_t>(), ++last_place);
    EXPECT_LE(e["score"].get<std::int32_t>(), last_score);
    last_score = e["score"];
    if (e["name"].get<std::string>().starts_with("order-")) order.push_back(e["name"]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"order-a", "order-b", "order-c", "order-d"}));

  auto c = Client();
  auto fallback = c.Get("/ranking/api/top?kind=typed");
  ASSERT_TRUE(fallback && fallback->status == 200);
  // Without a limit at most 10 entries come back. Only four were entered here, so the expected
  // size is 4.
  EXPECT_EQ(json::parse(fallback->body)["entries"].size(), std::min<std::size_t>(10, Typed().size()));
  EXPECT_EQ(Typed(1).size(), 1u);
  // Without a kind, proven entries only: there are none here.
  EXPECT_TRUE(Top().empty());
  for (const char* bad : {"limit=0", "limit=101", "limit=-1", "limit=abc", "limit=", "limit=1.5", "kind=all",
                          "kind=", "kind=typed&kind=proven", "kind=Typed"}) {
    // A limit outside 1 to 100 is an error and is not moved to the nearest bound. The kind is
    // matched with its exact case and may be given only once.
    ExpectJsonError(c.Get((std::string("/ranking/api/top?") + bad).c_str()), 400);
  }
}

TEST_F(RankingApi, RecordsThatCannotBeReadOrAreTooLargeAreRefused) {
  auto c = Client();
  // With a valid name an unreadable or empty body is 422. Without a name, or with an empty one,
  // the answer is 400 although the body is no record either, so the name decides first.
  ExpectJsonError(
      c.Post("/ranking/api/records?name=rec-bad", "not a game record", "application/octet-stream"), 422);
  ExpectJsonError(c.Post("/ranking/api/records?name=rec-bad", "", "application/octet-stream"), 422);
  ExpectJsonError(c.Post("/ranking/api/records", "not a game record", "application/octet-stream"), 400);
  ExpectJsonError(c.Post("/ranking/api/records?name=", "not a game record", "application/octet-stream"), 400);
  // 1 MiB exactly is read (and found to be no record); one byte more is not.
  ExpectJsonError(
      c.Post("/ranking/api/records?name=rec-bad", std::string(1 << 20, 'x'), "application/octet-stream"),
      422);
  ExpectJsonError(c.Post("/ranking/api/records?name=rec-bad", std::string((1 << 20) + 1, 'x'),
                         "application/octet-stream"),
                  413);
  // Far over the limit the client must still receive the 413 as a readable answer: ExpectJsonError
  // fails when the connection ends without one.
  ExpectJsonError(
      c.Post("/ranking/api/records?name=rec-bad", std::string(3 << 20, 'x'), "application/octet-stream"),
      413);
  EXPECT_FALSE(OnBoard("rec-bad"));
  // The server is still there.
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST_F(RankingApi, MoreThan30SubmissionsAMinuteFromOneClientAre429) {
  for (int i = 0; i < 30; ++i) {
    // Refused submissions count too: guessing check numbers stays slow.
    auto r = PostScoreForm({{"name", "limited"}, {"score", "2147483647"}, {"pass", i % 2 ? "1" : "x"}});
    ASSERT_TRUE(r);
    // Only the limit matters here, so any status other than 429 will do for the first 30.
    ASSERT_NE(r->status, 429) << i;
  }
  // The 31st submission is refused although its check number is right.
  ExpectJsonError(PostScoreForm({{"name", "limited"}, {"score", "2147483647"}, {"pass", Pass(2147483647)}}),
                  429);
  // Records and typed scores draw on the same allowance, so switching to the other endpoint does
  // not help.
  ExpectJsonError(Client().Post("/ranking/api/records?name=limited", "x", "application/octet-stream"), 429);
  // OnBoard asks as the same client that is being held back and expects 200, so this also shows
  // that reading the board is not limited.
  EXPECT_FALSE(OnBoard("limited"));
  // Another client is not held back.
  client_ = NewClient();
  auto other = PostScoreForm({{"name", "not-limited"}, {"score", "3"}, {"pass", Pass(3)}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 201);
}

TEST_F(RankingApi, NamesAreShownAsTextNeverMarkup) {
  // Holds each of the five characters that HTML has to escape: <, >, &, the double quote and the
  // single quote.
  const std::string name = "<b>x</b>&\"'";
  auto r = PostScoreJson({{"name", name}, {"score", 2147483600}, {"pass", PassCode(2147483600)}});
  ASSERT_TRUE(r && r->status == 201);
  bool found = false;
  // JSON gives the name as it was sent; escaping belongs to the HTML page alone.
  for (const json& e : Typed()) found = found || e["name"] == name;
  EXPECT_TRUE(found);
  auto page = Client().Get("/ranking/?kind=typed");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("<b>x</b>"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;x&lt;/b&gt;&amp;&quot;&#39;"), std::string::npos);
}

TEST_F(RankingApi, PageFormsAnswerWithThePage) {
  auto c = Client();
  auto added =
      c.Post("/ranking/score", httplib::Params{{"name", "form-page"}, {"score", "42"}, {"pass", Pass(42)}});
  ASSERT_TRUE(added);
  // A 303 makes the browser fetch the board with GET, so reloading the page does not send the form
  // again.
  EXPECT_EQ(added->status, 303);
  const std::string location = added->get_header_value("Location");
  EXPECT_TRUE(location.starts_with("/ranking/?added=")) << location;
  // The part after "#" is meant for the browser and is not sent to a server, so it is cut off.
  // Without a "#" find returns npos and substr keeps the whole address.
  auto shown = c.Get(location.substr(0, location.find('#')).c_str());
  ASSERT_TRUE(shown && shown->status == 200);
  EXPECT_NE(shown->body.find("class=\"message done\""), std::string::npos);

  auto refused =
      c.Post("/ranking/score", httplib::Params{{"name", "<i>form</i>"}, {"score", "42"}, {"pass", "1"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(refused->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(refused->body.find("class=\"message refused\""), std::string::npos);
  // The refused form comes back filled in with what was typed, escaped so that it cannot leave the
  // value attribute.
  EXPECT_NE(refused->body.find("value=\"&lt;i&gt;form&lt;/i&gt;\""), std::string::npos);

  // The fields of an item are name, content, file name and content type; the record travels as a
  // file, as a browser would send it.
  httplib::MultipartFormDataItems items = {{"name", "form-record", "", ""},
                                           {"record", "not a record", "x.pmr", "application/octet-stream"}};
  auto record = c.Post("/ranking/record", items);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, 422);
  EXPECT_NE(record->body.find("class=\"message refused\""), std::string::npos);
  // One byte over 1 MiB in the record's part. The refusal has to be a page with a message, because
  // this address serves a form and not the API.
  httplib::MultipartFormDataItems big = {{"name", "form-record", "", ""},
                                         {"record", std::string((1 << 20) + 1, 'x'), "x.pmr", ""}};
  auto too_big = c.Post("/ranking/record", big);
  ASSERT_TRUE(too_big);
  EXPECT_EQ(too_big->status, 413);
  EXPECT_NE(too_big->body.find("class=\"message refused\""), std::string::npos);
  EXPECT_FALSE(OnBoard("form-record"));
}

// --- game records ---

// The file of a record of game `seed` (the rag chasing drops for `chase`
// frames; the debug line with the frame rate on from frame 10 if asked),
// made in folder `dir`.
std::filesystem::path MakeRecordFile(const std::filesystem::path& dir, int seed, int chase,
                                     bool debug_line = false) {
  // Seed 9001 and chase 600 give game-9001-600.pmr. The debug flag is not part of the name, so two
  // records in one folder need a different seed or chase.
  const std::filesystem::path file =
      dir / ("game-" + std::to_string(seed) + "-" + std::to_string(chase) + ".pmr");
  const std::string command = std::string(POTAMOP_MAKE_RECORD_PATH) + " " + std::to_string(seed) + " " +
                              std::to_string(chase) + " " + file.string() +
                              (debug_line ? " --debug-line" : "") + " > /dev/null";
  // Zero means the tool ran and exited with success. The check does not end the test, so a caller
  // may still receive the path of a file that was not written.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return file;
}

// The record's bytes.
std::string MakeRecord(const std::filesystem::path& dir, int seed, int chase) {
  return ReadFile(MakeRecordFile(dir, seed, chase));
}

TEST_F(RankingApi, RecordsAreProvenOnceAndEditedOrCutOnesRefused) {
  const std::string record = MakeRecord(dir_.Path(), 9001, 600);
  ASSERT_FALSE(record.empty());
  auto c = Client();

  // Cut short, or with a byte changed anywhere past the header: refused
  // while the game is new to the board.
  std::vector<std::pair<std::string, std::string>> broken = {
      {"cut in half", record.substr(0, record.size() / 2)},
      {"last byte missing", record.substr(0, record.size() - 1)},
  };
  // Three positions spread over the file, the last one just before the final byte. Flipping one
  // bit with 0x20 guarantees that the byte really changes.
  for (const std::size_t at : {record.size() / 3, record.size() / 2, record.size() - 2}) {
    std::string edited = record;
    edited[at] = static_cast<char>(edited[at] ^ 0x20);
    broken.emplace_back("byte " + std::to_string(at) + " changed", edited);
  }
  // These have to be sent before the intact record. Once the game is on the board, some of the
  // edits count as that game sent again and get 409 instead of 422.
  for (const auto& [what, bytes] : broken) {
    SCOPED_TRACE(what);
    ExpectJsonError(c.Post("/ranking/api/records?name=broken", bytes, "application/octet-stream"), 422);
  }
  EXPECT_FALSE(OnBoard("broken"));

  // The refusals left nothing behind: the game itself goes in.
  auto r = c.Post("/ranking/api/records?name=%E8%A8%BC%E6%98%8E", record, "application/octet-stream");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const json proven = json::parse(r->body);
  EXPECT_EQ(proven["verified"], true);
  EXPECT_TRUE(proven["id"].is_number_integer() && proven["place"].is_number_integer());
  // Taken from the answer to compare with the board, since the score follows from replaying the
  // game and is not sent as a field.
  const std::int32_t score = proven["score"];
  bool found = false;
  // The query carried the name as %E8%A8%BC%E6%98%8E, the UTF-8 bytes of 証明, and the board must
  // show it decoded.
  for (const json& e : Top()) {
    if (e["name"] == "証明") {
      found = true;
      EXPECT_EQ(e["score"], score);
      EXPECT_EQ(e["verified"], true);
    }
  }
  EXPECT_TRUE(found);

  // The same game again, under another name: 409, the board unchanged.
  ExpectJsonError(c.Post("/ranking/api/records?name=again", record, "application/octet-stream"), 409);
  EXPECT_FALSE(OnBoard("again"));

  // Now an edit that leaves the game itself alone (its check values, its
  // result) is that game sent again, 409; any other is still 422.
  for (const auto& [what, bytes] : broken) {
    SCOPED_TRACE(what);
    auto again = c.Post("/ranking/api/records?name=broken", bytes, "application/octet-stream");
    ASSERT_TRUE(again);
    // Which of the two statuses applies depends on what the changed byte belongs to, so the test
    // accepts either and relies on the check below that no new entry appeared.
    EXPECT_TRUE(again->status == 409 || again->status == 422) << again->status << " " << again->body;
  }
  EXPECT_FALSE(OnBoard("broken"));
}

// The unpacked form, as the browser's game writes it, goes in as the packed
// one would: proven, kept as it was sent, its page's record, unpacked form
// and still served from it; the same game in the other form is 409.
TEST_F(RankingApi, ARecordInItsUnpackedFormIsTakenAsThePackedOneIs) {
  const std::string packed = MakeRecord(dir_.Path(), 9003, 600);
  ASSERT_FALSE(packed.empty());
  // The second argument bounds the number of frames to unpack.
  const base::Result<std::string> unpacked = records::UnpackRecordFile(packed, records::kMaxFrames);
  ASSERT_TRUE(unpacked) << unpacked.error();
  auto c = Client();
  // Leaving out the last byte must be noticed in this form too, and the refusal must not block the
  // whole record sent next.
  ExpectJsonError(c.Post("/ranking/api/records?name=cut", unpacked->substr(0, unpacked->size() - 1),
                         "application/octet-stream"),
                  422);
  auto r = c.Post("/ranking/api/records?name=browser", *unpacked, "application/octet-stream");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  const json taken = json::parse(r->body);
  EXPECT_EQ(taken["verified"], true);
  // The score computed here from the packed form must equal the one the server found from the
  // unpacked form, so both forms lead to the same game.
  EXPECT_EQ(taken["score"], records::VerifyRecord(packed, records::kMaxFrames).score);
  const std::string at = "/ranking/games/" + std::to_string(taken["id"].get<std::int64_t>());
  auto pmr = c.Get((at + ".pmr").c_str());
  ASSERT_TRUE(pmr && pmr->status == 200);
  // Compared as a plain condition, so that a failure does not print two binary files. The server
  // must hand back the form that was sent, not a repacked one.
  EXPECT_TRUE(pmr->body == *unpacked);
  auto served = c.Get((at + ".unpacked").c_str());
  ASSERT_TRUE(served && served->status == 200);
  EXPECT_TRUE(served->body == *unpacked);
  auto still = c.Get((at + ".png").c_str());
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200);
  // The bytes differ from those sent before, so the 409 shows that a game is recognised by its
  // content and not by comparing files.
  ExpectJsonError(c.Post("/ranking/api/records?name=packed", packed, "application/octet-stream"), 409);
  EXPECT_FALSE(OnBoard("packed"));
}

// Two clients sending the same new game at once: one 201, one 409.
TEST_F(RankingApi, TheSameRecordSentTwiceAtOnceGoesInOnce) {
  const std::string record = MakeRecord(dir_.Path(), 9002, 300);
  // Sized before the threads start, so each thread writes to its own element and no lock is
  // needed.
  std::vector<int> statuses(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // Four senders race for one entry. Each has its own connection and client address, so neither
    // a shared connection nor the submission limit puts them in order.
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", server_.port());
      c.set_read_timeout(60, 0);
      c.set_default_headers({{"X-Forwarded-For", NewClient()}});
      auto r = c.Post("/ranking/api/records?name=twice", record, "application/octet-stream");
      // 0 marks a request without an answer and makes the comparison below fail.
      statuses[i] = r ? r->status : 0;
    });
  }
  for (auto& t : threads) t.join();
  // Which thread wins is open, so the statuses are sorted: exactly one 201 and three 409 may
  // remain.
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{201, 409, 409, 409}));
}

// --- each entry's page, record and still ---

// The picture potamop-replay takes of the record's frame `frame`.
RgbImage ReplayShot(const std::filesystem::path& record, std::int64_t frame) {
  // The picture is written next to the record: game-9101-300.pmr gives game-9101-300.pmr.png.
  const std::filesystem::path shot = record.string() + ".png";
  const std::string command = std::string(POTAMOP_REPLAY_PATH) + " " + record.string() + " --shot " +
                              std::to_string(frame) + ":" + shot.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const auto image = ReadPng(shot.string());
  EXPECT_TRUE(image) << image.error();
  // When the picture cannot be read the failure is already recorded, and the empty image lets the
  // caller go on to a comparison that does not match.
  return image.value_or(RgbImage{});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every script on a page comes from a file, none is written in it.
void ExpectNoInlineScript(const std::string& html) {
  // Looks at each opening tag up to its ">" and then searches on from one character further, so
  // every script tag on the page is reached.
  for (auto at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    const std::string tag = html.substr(at, html.find('>', at) - at);
    EXPECT_TRUE(Has(tag, " src=\"")) << tag;
  }
}

TEST_F(RankingApi, EveryEntryHasAPageAndAProvenOneItsRecordAndItsGameOverStill) {
  auto c = Client();
  // Three games, the last ending with the debug line's frame rate shown, and
  // a typed score.
  struct Game {
    int seed, chase;
    bool debug_line;
    std::filesystem::path file;
    std::string bytes;
    records::Identity identity;
    // Filled in from the server's answer once the record is posted; the later checks build the
    // entry's addresses from it.
    std::int64_t id = 0;
  };
  std::vector<Game> games = {
      {9101, 300, false, {}, {}, {}}, {9102, 1500, false, {}, {}, {}}, {9103, 800, true, {}, {}, {}}};
  for (Game& g : games) {
    g.file = MakeRecordFile(dir_.Path(), g.seed, g.chase, g.debug_line);
    g.bytes = ReadFile(g.file);
    // Worked out here from the file itself, so the digest and frame count on the page are compared
    // with values that do not come from the server.
    g.identity = records::IdentifyRecord(g.bytes, kMaxProofFrames);
    ASSERT_TRUE(g.identity.readable) << g.identity.reason;
    // %3Cb%3Eproven arrives as "<b>proven", which lets the page checks below see whether the name
    // is escaped.
    auto r = c.Post("/ranking/api/records?name=%3Cb%3Eproven", g.bytes, "application/octet-stream");
    ASSERT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    g.id = json::parse(r->body)["id"];
  }
  auto typed = PostScoreJson({{"name", "typed<i>"}, {"score", 5}, {"pass", Pass(5)}});
  ASSERT_TRUE(typed && typed->status == 201);
  const std::int64_t typed_id = json::parse(typed->body)["id"];

  // The boards link every row to its entry, and /api/top tells the ids:
  // the proven entries on the board, the typed score on the typed board.
  auto board = c.Get("/ranking/");
  auto typed_board = c.Get("/ranking/?kind=typed");
  ASSERT_TRUE(board && board->status == 200 && typed_board && typed_board->status == 200);
  ExpectNoInlineScript(board->body);
  std::set<std::int64_t> top_ids, typed_ids;
  for (const json& e : Top()) top_ids.insert(e["id"].get<std::int64_t>());
  for (const json& e : Typed()) typed_ids.insert(e["id"].get<std::int64_t>());
  // An entry has to be reachable in two ways, by a link on the page and by its id in the JSON.
  for (const std::int64_t id : {games[0].id, games[1].id, games[2].id}) {
    EXPECT_TRUE(Has(board->body, "<a href=\"/ranking/games/" + std::to_string(id) + "\">")) << id;
    EXPECT_TRUE(top_ids.contains(id)) << id;
  }
  EXPECT_TRUE(Has(typed_board->body, "<a href=\"/ranking/games/" + std::to_string(typed_id) + "\">"));
  // The typed entry must be missing from the default board and present on its own, and the same is
  // checked for the JSON below.
  EXPECT_FALSE(Has(board->body, "<a href=\"/ranking/games/" + std::to_string(typed_id) + "\">"));
  EXPECT_TRUE(typed_ids.contains(typed_id));
  EXPECT_FALSE(top_ids.contains(typed_id));

  // A build may contain no viewer files. The script and style checks below compare with this flag,
  // so the tags are required with the files and forbidden without them.
  const bool viewer = !web::ViewerFiles().empty();
  for (const Game& g : games) {
    SCOPED_TRACE("game " + std::to_string(g.seed));
    const std::string at = "/ranking/games/" + std::to_string(g.id);
    auto page = c.Get(at.c_str());
    ASSERT_TRUE(page && page->status == 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string csp = page->get_header_value("Content-Security-Policy");
    // 'wasm-unsafe-eval' lets the page compile WebAssembly without allowing eval of script text;
    // together with 'self', scripts may come only from the board's own address.
    for (const char* part : {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval';", "img-src 'self'",
                             "frame-ancestors 'none'"}) {
      EXPECT_TRUE(Has(csp, part)) << csp;
    }
    EXPECT_FALSE(Has(csp, "unsafe-inline")) << csp;
    const std::string& html = page->body;
    ExpectNoInlineScript(html);
    EXPECT_TRUE(Has(html, "&lt;b&gt;proven")) << html;
    EXPECT_FALSE(Has(html, "<b>proven"));
    // The attribute holds the time in UTC for machines, ending in Z, while the visible text gives
    // it as JST.
    EXPECT_TRUE(std::regex_search(html, std::regex(R"(<time datetime="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ">)")));
    EXPECT_TRUE(std::regex_search(html, std::regex(R"(">\d{4}-\d\d-\d\d \d\d:\d\d JST</time>)")));
    EXPECT_TRUE(Has(html, g.identity.digest));
    EXPECT_TRUE(Has(html, "(" + std::to_string(g.identity.frames) + " フレーム)"));
    EXPECT_TRUE(Has(html, "<meta property=\"og:title\" content=\""));
    EXPECT_TRUE(Has(html, "<meta property=\"og:description\" content=\""));
    // This server was started without --origin, so the shared addresses are plain paths; the test
    // with an origin expects whole ones.
    EXPECT_TRUE(Has(html, "<meta property=\"og:url\" content=\"" + at + "\">"));
    EXPECT_TRUE(Has(html, "<meta property=\"og:image\" content=\"" + at + ".png\">"));
    EXPECT_TRUE(Has(html, "<link rel=\"icon\" href=\"/ranking/favicon.png\">"));
    EXPECT_TRUE(Has(html, "<img id=\"still\" src=\"" + at + ".png\" width=\"640\" height=\"480\" alt=\""));
    EXPECT_TRUE(Has(html, "href=\"" + at + ".pmr\""));
    EXPECT_TRUE(Has(html, "<a href=\"/ranking/?lang=ja\">"));
    // These attributes are how the page tells the viewer script which game to load, how long it is
    // and which digest to expect, since no script may be written into the page.
    EXPECT_TRUE(Has(html, "<div id=\"viewer\" data-base=\"/ranking\" data-id=\"" + std::to_string(g.id) +
                              "\" data-frames=\"" + std::to_string(g.identity.frames) + "\" data-digest=\"" +
                              g.identity.digest + "\" data-lang=\"ja\"><img id=\"still\""));
    // This build's own files, which a browser keeps for good.
    const std::string files = "/ranking/viewer/" + std::string(web::FilesVersion());
    EXPECT_EQ(Has(html, "<script type=\"module\" src=\"" + files + "/viewer.js\"></script>"), viewer);
    EXPECT_EQ(Has(html, "<link rel=\"stylesheet\" href=\"" + files + "/viewer.css\">"), viewer);

    // The record as it was sent.
    auto pmr = c.Get((at + ".pmr").c_str());
    ASSERT_TRUE(pmr && pmr->status == 200);
    // The download must be byte for byte what was posted, so that it can be checked or submitted
    // elsewhere as the same record.
    EXPECT_TRUE(pmr->body == g.bytes);
    EXPECT_EQ(pmr->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(pmr->get_header_value("Content-Disposition"),
              "attachment; filename=\"potamop-" + std::to_string(g.id) + ".pmr\"");
    // Its unpacked form, for the viewer.
    const auto unpacked = records::UnpackRecordFile(g.bytes, records::kMaxFrames);
    ASSERT_TRUE(unpacked.ok()) << unpacked.error();
    auto served = c.Get((at + ".unpacked").c_str());
    ASSERT_TRUE(served && served->status == 200);
    EXPECT_TRUE(served->body == *unpacked);
    EXPECT_EQ(served->get_header_value("Content-Type"), "application/octet-stream");
    // The same, gzipped, for a browser that takes it so: made once, kept.
    auto wire = Client();
    // With decompression off the client hands over the body as it travelled; otherwise it would
    // unpack it and the gzip form could not be examined.
    wire.set_decompress(false);
    // The first request makes the packed copy and the second has to give the same content again.
    for (int ask = 0; ask < 2; ++ask) {
      auto gzipped = wire.Get((at + ".unpacked").c_str(), {{"Accept-Encoding", "br, gzip;q=0.8"}});
      ASSERT_TRUE(gzipped && gzipped->status == 200);
      EXPECT_EQ(gzipped->get_header_value("Content-Encoding"), "gzip");
      // Less than half the plain size is required, so a body that is only wrapped and not
      // compressed would fail.
      EXPECT_LT(gzipped->body.size(), unpacked->size() / 2);
      EXPECT_TRUE(Gunzip(gzipped->body, unpacked->size()) == *unpacked) << "ask " << ask;
    }
    // A quality of 0 means that the coding is not acceptable, so finding the word gzip in the
    // header is not enough to choose it.
    auto refused = wire.Get((at + ".unpacked").c_str(), {{"Accept-Encoding", "gzip;q=0, identity"}});
    ASSERT_TRUE(refused && refused->status == 200);
    EXPECT_TRUE(refused->body == *unpacked) << "gzip;q=0 gets the plain form";

    // The still: the bench's shot of the last frame, pixel for pixel.
    auto still = c.Get((at + ".png").c_str());
    ASSERT_TRUE(still && still->status == 200) << (still ? still->body : "no answer");
    EXPECT_EQ(still->get_header_value("Content-Type"), "image/png");
    EXPECT_TRUE(Has(still->get_header_value("Cache-Control"), "max-age="));
    const auto drawn = DecodePng(still->body);
    ASSERT_TRUE(drawn) << drawn.error();
    // The frame count is also the number of the last frame, so the replay tool is asked for the
    // picture at the game's end.
    const RgbImage shot = ReplayShot(g.file, g.identity.frames);
    // The picture has 320 by 240 pixels, and the page shows it at twice that size, 640 by 480.
    EXPECT_EQ(drawn->width, 320);
    EXPECT_EQ(drawn->height, 240);
    EXPECT_TRUE(drawn->rgb == shot.rgb) << "the still differs from potamop-replay's shot";
    // Asked again (kept now), and by HEAD.
    auto again = c.Get((at + ".png").c_str());
    ASSERT_TRUE(again && again->status == 200);
    EXPECT_TRUE(again->body == still->body);
    auto head = c.Head((at + ".png").c_str());
    ASSERT_TRUE(head && head->status == 200);
    EXPECT_TRUE(head->body.empty());
    // HEAD has to announce the length that GET would deliver while its own body stays empty.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(still->body.size()));
  }

  // A typed score's page: no still, no viewer, nothing to download.
  const std::string at = "/ranking/games/" + std::to_string(typed_id);
  auto page = c.Get(at.c_str());
  ASSERT_TRUE(page && page->status == 200);
  // The raw "<i>" comes from the submitted name, so it is listed with the parts a typed entry's
  // page must not contain.
  for (const char* absent : {"id=\"still\"", "id=\"viewer\"", ".pmr", "viewer.js", "og:image", "<i>"}) {
    EXPECT_FALSE(Has(page->body, absent)) << absent;
  }
  EXPECT_TRUE(Has(page->body, "typed&lt;i&gt;"));
  EXPECT_TRUE(Has(page->body, "<meta property=\"og:title\""));
  EXPECT_TRUE(Has(page->body, "<time datetime=\""));
  // A typed score exists but has no record, so its files are 404 while its page is 200.
  for (const char* file : {".pmr", ".png", ".unpacked"}) {
    auto r = c.Get((at + file).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << file;
  }
  auto head = c.Head(at.c_str());
  ASSERT_TRUE(head && head->status == 200);
  EXPECT_TRUE(head->body.empty());
}

// Any address under games/ that is not an entry's, written as the board
// writes it, is not found; none is an error of the server.
TEST_F(RankingApi, OddEntryAddressesAreNotFound) {
  auto added = PostScoreJson({{"name", "odd"}, {"score", 7}, {"pass", Pass(7)}});
  ASSERT_TRUE(added && added->status == 201);
  const std::string id = std::to_string(json::parse(added->body)["id"].get<std::int64_t>());
  auto c = Client();
  c.set_url_encode(false);  // the addresses go out as written here
  // The digits 0 to 9 are the bytes 30 to 39 in hexadecimal, so "%3" plus a digit decodes to that
  // digit: id 12 becomes %312. The decoded address would be valid, yet only the plain spelling
  // counts.
  const std::string escaped_first = "%3" + id.substr(0, 1) + id.substr(1);
  // An entry has one address only, so leading zeros, signs, capitals and trailing parts do not
  // match. 9223372036854775807 is the largest 64-bit id and the next number no longer fits; both
  // must be 404 and not an error.
  const std::vector<std::string> odd = {
      "0",
      "-1",
      "0" + id,
      "+" + id,
      "99999999999999999999",
      "9223372036854775807",
      "9223372036854775808",
      id + ".pmr.png",
      id + "/",
      id + "/x",
      "/" + id,
      escaped_first,
      escaped_first + ".png",
      id + "%2Epng",
      id + ".PNG",
      id + ".",
      id + ".png%00",
      ".png",
      "",
      "x",
      id + "x",
      id + ".json",
  };
  for (const std::string& rest : odd) {
    auto r = c.Get(("/ranking/games/" + rest).c_str());
    ASSERT_TRUE(r) << rest;
    EXPECT_EQ(r->status, 404) << rest;
  }
  // An empty name, steps up to the parent folder in plain and escaped form, an unknown file and a
  // trailing slash: the name has to match a built-in file exactly.
  for (const std::string& name : {std::string(), std::string("../ranking.css"), std::string("%2e%2e/x"),
                                  std::string("nothing.js"), std::string("viewer.js/")}) {
    auto r = c.Get(("/ranking/viewer/" + name).c_str());
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->status, 404) << name;
  }
  // The address exists but takes no POST, so the answer is 405 with the permitted methods and not
  // 404.
  auto post = c.Post(("/ranking/games/" + id).c_str(), "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
  // Shows that the entry was there all along, so the 404 answers above come from the odd
  // spellings.
  auto page = c.Get(("/ranking/games/" + id).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

// The viewer's files as built in, and the game's icon.
TEST_F(RankingApi, TheViewersFilesAndTheIconAreServed) {
  auto c = Client();
  // In a build without viewer files this loop runs zero times and only the icon checks remain.
  for (const web::File& file : web::ViewerFiles()) {
    SCOPED_TRACE(std::string(file.name));
    auto r = c.Get(("/ranking/viewer/" + std::string(file.name)).c_str());
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_TRUE(r->body == file.bytes);
    EXPECT_EQ(r->get_header_value("Content-Type"), file.content_type);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    // The address without a version keeps its name when the content changes, so it may be cached
    // for an hour only.
    EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=3600");
  }
  // This build's own set under its version, kept for good; packed for a
  // browser that takes it so, Brotli first; another version is no set.
  c.set_decompress(false);
  const std::string version(web::FilesVersion());
  // The version is empty exactly when there are no files, and 16 characters long otherwise.
  EXPECT_EQ(version.size(), web::ViewerFiles().empty() ? 0u : 16u);
  for (const web::File& file : web::ViewerFiles()) {
    SCOPED_TRACE(std::string(file.name));
    EXPECT_FALSE(file.gzip.empty());
    const std::string at = "/ranking/viewer/" + version + "/" + std::string(file.name);
    // The Brotli form is optional while gzip is required, so the expected answers below fall back
    // to gzip when it is missing.
    const bool br = !file.brotli.empty();
    // Pairs each Accept-Encoding with the coding and body it must get. Coding names ignore case,
    // "*" gets the preferred form, q=0 rules one out, and when both are ruled out the plain file
    // is sent.
    const struct {
      const char* accept;
      const char* coding;
      std::string_view body;
    } asks[] = {
        {"", "", file.bytes},
        {"gzip, deflate", "gzip", file.gzip},
        {"gzip, deflate, br, zstd", br ? "br" : "gzip", br ? file.brotli : file.gzip},
        {"br;q=0, GZIP", "gzip", file.gzip},
        {"*", br ? "br" : "gzip", br ? file.brotli : file.gzip},
        {"gzip;q=0, br;q=0.0", "", file.bytes},
    };
    for (const auto& ask : asks) {
      SCOPED_TRACE(ask.accept);
      httplib::Headers headers;
      if (*ask.accept != '\0') headers.emplace("Accept-Encoding", ask.accept);
      auto r = c.Get(at.c_str(), headers);
      ASSERT_TRUE(r && r->status == 200);
      EXPECT_TRUE(r->body == ask.body);
      EXPECT_EQ(r->get_header_value("Content-Encoding"), ask.coding);
      EXPECT_EQ(r->get_header_value("Content-Type"), file.content_type);
      // 31536000 seconds are 365 days. This is sound only because the version in the address
      // changes with the files, so the content behind one address stays the same.
      EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
      // One address has up to three bodies, so a cache must be told to keep them apart by the
      // request's Accept-Encoding.
      EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding");
    }
    // Shaped like a version, with 16 characters, but not the current one. Answering with the
    // current files would let a browser keep them for a year under a wrong address.
    auto old = c.Get(("/ranking/viewer/0123456789abcdef/" + std::string(file.name)).c_str());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 404);
  }
  // The icon checks need no raw bodies, so the client goes back to unpacking what it receives.
  c.set_decompress(true);
  auto icon = c.Get("/ranking/favicon.png");
  ASSERT_TRUE(icon && icon->status == 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
  const auto image = DecodePng(icon->body);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->height, 32);
  // Every page names it, so that no browser asks for it in vain.
  for (const char* path : {"/ranking/", "/ranking/games/1"}) {
    // No entry was made in this test, so the second address has no entry behind it; the page given
    // in its place must name the icon as well.
    auto page = c.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_TRUE(Has(page->body, "<link rel=\"icon\" href=\"/ranking/favicon.png\">")) << path;
  }
}

// --- proven first, and moderation ---

// The ids of a list of entries, as /api/top, a board's JSON or a player's
// page give them.
std::set<std::int64_t> IdsOf(const json& entries) {
  // A set drops order and repeats, so callers that care about places check them separately.
  std::set<std::int64_t> ids;
  for (const json& e : entries) ids.insert(e["id"].get<std::int64_t>());
  return ids;
}

// The highest score there is, typed with its check number (which anyone can
// work out), stands on the typed scores' board alone: the board every
// address shows by default, its JSON, /api/top and the feeds show proven
// entries, each with its own places; the typed score's answer gives its
// place among typed scores.
TEST_F(RankingApi, TheTypedHighestScoreNeverReachesTheDefaultBoard) {
  auto c = Client();
  auto proven = c.Post("/ranking/api/records?name=player", MakeRecord(dir_.Path(), 9401, 300),
                       "application/octet-stream");
  ASSERT_TRUE(proven && proven->status == 201) << (proven ? proven->body : "no answer");
  const std::int64_t proven_id = json::parse(proven->body)["id"];
  auto low = PostScoreForm({{"name", "typed-low"}, {"score", "3"}, {"pass", Pass(3)}});
  ASSERT_TRUE(low && low->status == 201);
  // A proven entry is already on the board, so a place counted over both kinds could not be relied
  // on to be 1.
  EXPECT_EQ(json::parse(low->body)["place"], 1) << "a typed score's place is among typed scores";
  auto cheat = PostScoreForm({{"name", "cheater"}, {"score", "2147483647"}, {"pass", Pass(2147483647)}});
  ASSERT_TRUE(cheat && cheat->status == 201);
  EXPECT_EQ(json::parse(cheat->body)["place"], 1);
  const std::int64_t cheat_id = json::parse(cheat->body)["id"];

  for (const char* path :
       {"/ranking/api/top", "/ranking/api/top?period=day", "/ranking/api/top?period=week",
        "/ranking/api/top?kind=proven", "/ranking/?format=json", "/ranking/?period=day&format=json"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r && r->status == 200) << path;
    const json entries = json::parse(r->body)["entries"];
    // Equality and not mere membership: the proven entry has to be the only one listed, also for
    // the shorter periods.
    EXPECT_EQ(IdsOf(entries), std::set<std::int64_t>{proven_id}) << path;
    EXPECT_EQ(entries[0]["place"], 1) << path;
  }
  for (const char* path :
       {"/ranking/", "/ranking/?period=week", "/ranking/feed.atom", "/ranking/feed.atom?proven=1"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r && r->status == 200) << path;
    // The pages and feeds are searched for the entry's address, as they offer no list to parse.
    EXPECT_FALSE(Has(r->body, "/games/" + std::to_string(cheat_id))) << path;
    EXPECT_TRUE(Has(r->body, "/games/" + std::to_string(proven_id))) << path;
  }
  // The typed scores' board, its feed and its JSON: the cheat first, its
  // words plain about what a typed score is.
  const std::vector<json> typed = Typed();
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(typed[0]["id"], cheat_id);
  // The low score moved from place 1 to 2 when the higher one came in, although its own answer had
  // said 1.
  EXPECT_EQ(typed[1]["place"], 2);
  auto board = c.Get("/ranking/?kind=typed&lang=en");
  ASSERT_TRUE(board && board->status == 200);
  EXPECT_TRUE(Has(board->body, "/games/" + std::to_string(cheat_id)));
  EXPECT_TRUE(Has(board->body, "checked only by its Pass number"));
  auto feed = c.Get("/ranking/feed.atom?kind=typed");
  ASSERT_TRUE(feed && feed->status == 200);
  EXPECT_TRUE(Has(feed->body, "/games/" + std::to_string(cheat_id)));
  EXPECT_FALSE(Has(feed->body, "/games/" + std::to_string(proven_id)));
  // An unknown kind, a repeated one, and a feed asked for typed and proven entries at once are all
  // refused; no silent choice is made.
  for (const char* bad : {"/ranking/?kind=all", "/ranking/?kind=typed&kind=typed",
                          "/ranking/feed.atom?kind=x", "/ranking/feed.atom?kind=typed&proven=1"}) {
    auto r = c.Get(bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 400) << bad;
  }
  // The player's page lists both kinds, each marked.
  auto player = c.Get("/ranking/players/player?format=json");
  ASSERT_TRUE(player && player->status == 200);
  // This player has only a proven entry, so the best proven score must be exactly the one its
  // record gave.
  EXPECT_EQ(json::parse(player->body)["best_proven"], json::parse(proven->body)["score"]);
}

// An entry hidden from the shell of the database's machine, while the
// server runs, is gone at once from every page, feed and JSON (its own page
// and files answer 410), the places below it close up; shown again, it is
// back at its place.
TEST_F(RankingApi, AdminHideTakesAnEntryOffEveryPageAndUnhideBringsItBack) {
  auto c = Client();
  auto proven = c.Post("/ranking/api/records?name=prover", MakeRecord(dir_.Path(), 9402, 300),
                       "application/octet-stream");
  ASSERT_TRUE(proven && proven->status == 201) << (proven ? proven->body : "no answer");
  const std::int64_t p = json::parse(proven->body)["id"];
  std::vector<std::int64_t> typed;
  for (const auto& [name, score] :
       std::vector<std::pair<std::string, int>>{{"first", 300}, {"second", 200}, {"third", 100}}) {
    auto r = PostScoreForm({{"name", name}, {"score", std::to_string(score)}, {"pass", Pass(score)}});
    ASSERT_TRUE(r && r->status == 201);
    typed.push_back(json::parse(r->body)["id"]);
  }
  const std::int64_t second = typed[1];
  const std::string at = "/ranking/games/" + std::to_string(p);
  ASSERT_EQ(c.Get((at + ".png").c_str())->status, 200);  // a still kept before the hide
  // Remembered to compare twice: the tag must change when the entry is hidden and be the same
  // again once it is back, so it has to follow from what the board shows.
  const std::string board_tag = c.Get("/ranking/?kind=typed")->get_header_value("ETag");
  // The addresses where each shows, as pages, JSON and feeds: the typed
  // score on the typed board, the proven entry on the board.
  struct Listing {
    std::string path;
    std::int64_t id;
    std::string name;
  };
  // Each listing is checked twice with the same test, absent while hidden and present afterwards,
  // so a wrong path or id here would show up in the second round.
  const std::vector<Listing> listing = {{"/ranking/?kind=typed", second, "second"},
                                        {"/ranking/?kind=typed&format=json", second, "second"},
                                        {"/ranking/?kind=typed&period=day", second, "second"},
                                        {"/ranking/api/top?kind=typed", second, "second"},
                                        {"/ranking/api/top?kind=typed&period=week", second, "second"},
                                        {"/ranking/feed.atom?kind=typed", second, "second"},
                                        {"/ranking/players/second", second, "second"},
                                        {"/ranking/players/second?format=json", second, "second"},
                                        {"/ranking/players?prefix=sec", second, "second"},
                                        {"/ranking/", p, "prover"},
                                        {"/ranking/api/top", p, "prover"},
                                        {"/ranking/feed.atom", p, "prover"},
                                        {"/ranking/players/prover", p, "prover"},
                                        {"/ranking/players?prefix=prov&format=json", p, "prover"}};
  // An entry shows by its link in HTML and feeds, by its id in JSON, or, in the search by prefix,
  // by the player's name, since those lists need not name an entry. A failed request counts as not
  // shown.
  const auto shows = [&](const Listing& l) {
    auto r = c.Get(l.path.c_str());
    EXPECT_TRUE(r && r->status == 200) << l.path;
    return r && (Has(r->body, "/games/" + std::to_string(l.id)) ||
                 Has(r->body, "\"id\":" + std::to_string(l.id)) ||
                 (l.path.find("prefix=") != std::string::npos && Has(r->body, l.name)));
  };
  std::string output, errors;
  // Runs as a separate process on the same database while the server is up, so the server learns
  // of the change only through the database.
  ASSERT_EQ(
      Admin({"hide", std::to_string(second), "--reason", "a name that is not wanted"}, &output, &errors), 0)
      << errors;
  EXPECT_TRUE(Has(output, "entry " + std::to_string(second))) << output;
  ASSERT_EQ(Admin({"hide", std::to_string(p), "--reason", "the same"}, &output, &errors), 0) << errors;
  // Asked right after the commands, without a pause, so an answer kept from before the hide would
  // fail here.
  for (const Listing& l : listing) EXPECT_FALSE(shows(l)) << l.path;
  // The places below close up.
  const std::vector<json> now = Typed();
  ASSERT_EQ(now.size(), 2u);
  // The scores 300, 200 and 100 stood at 1, 2 and 3. With the second hidden, the third moves up to
  // place 2.
  EXPECT_EQ(now[1]["id"], typed[2]);
  EXPECT_EQ(now[1]["place"], 2);
  EXPECT_NE(c.Get("/ranking/?kind=typed")->get_header_value("ETag"), board_tag);
  // 410 tells a hidden entry from one that never existed, which is 404. The picture was fetched
  // before the hide, so a kept copy must not be served either.
  for (const std::string& path : {at, at + "?format=json", at + ".pmr", at + ".png", at + ".unpacked",
                                  "/ranking/games/" + std::to_string(second)}) {
    auto r = c.Get(path.c_str());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 410) << path;
    // The refusal must not repeat the name, which may be the very reason for hiding the entry.
    EXPECT_FALSE(Has(r->body, "prover")) << path;
  }
  ASSERT_EQ(Admin({"unhide", std::to_string(second), "--reason", "looked again"}, nullptr, &errors), 0)
      << errors;
  ASSERT_EQ(Admin({"unhide", std::to_string(p), "--reason", "looked again"}, nullptr, &errors), 0) << errors;
  const std::vector<json> back = Typed();
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1]["id"], second);
  EXPECT_EQ(back[1]["place"], 2);
  for (const Listing& l : listing) EXPECT_TRUE(shows(l)) << l.path;
  EXPECT_EQ(c.Get("/ranking/?kind=typed")->get_header_value("ETag"), board_tag);
  // The record, its unpacked form and the picture have to survive the hide, since they are served
  // again afterwards.
  for (const std::string& path : {at, at + ".pmr", at + ".png", at + ".unpacked"}) {
    EXPECT_EQ(c.Get(path.c_str())->status, 200) << path;
  }
}

// A banned name's submissions are refused (403, in the table's words) and
// its entries hidden; let back in, it enters again.
TEST_F(RankingApi, ABannedNamesSubmissionsAre403) {
  auto c = Client();
  auto before = PostScoreForm({{"name", "spammer"}, {"score", "7"}, {"pass", Pass(7)}});
  ASSERT_TRUE(before && before->status == 201);
  std::string errors;
  ASSERT_EQ(Admin({"ban", "spammer", "--reason", "floods the board"}, nullptr, &errors), 0) << errors;
  // The entry made before the ban disappears with it, without a hide command of its own.
  EXPECT_FALSE(OnBoard("spammer"));
  ExpectJsonError(PostScoreForm({{"name", "spammer"}, {"score", "8"}, {"pass", Pass(8)}}), 403);
  // An intact record of a game new to the board, so only the name can be the reason for the 403.
  ExpectJsonError(c.Post("/ranking/api/records?name=spammer", MakeRecord(dir_.Path(), 9403, 300),
                         "application/octet-stream"),
                  403);
  auto form =
      c.Post("/ranking/score", httplib::Params{{"name", "spammer"}, {"score", "9"}, {"pass", Pass(9)}});
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 403);
  // No language was chosen, so the page gives the message in Japanese.
  EXPECT_TRUE(Has(form->body, "この名前ではランキングに登録できません")) << form->body;
  ASSERT_EQ(Admin({"unban", "spammer", "--reason", "promised to stop"}, nullptr, &errors), 0) << errors;
  // Lifting the ban brings back the entry it had hidden; no separate unhide is needed.
  EXPECT_TRUE(OnBoard("spammer"));
  auto after = PostScoreForm({{"name", "spammer"}, {"score", "8"}, {"pass", Pass(8)}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 201);
}

// A visitor reports an entry from its page: 303 back to the page, which
// thanks them; one client's reports of one entry count once; the operator
// sees it in admin reports, the stranger's words escaped for the terminal.
TEST_F(RankingApi, AReportShowsInAdminReports) {
  auto typed = PostScoreForm({{"name", "reported"}, {"score", "77"}, {"pass", Pass(77)}});
  ASSERT_TRUE(typed && typed->status == 201);
  const std::int64_t id = json::parse(typed->body)["id"];
  const std::string at = "/ranking/games/" + std::to_string(id);
  auto c = Client();
  // The bytes E2 80 AE encode U+202E, which makes a terminal show the following text from right to
  // left. The report is accepted with it, and the escaping happens when it is printed.
  const std::string reason =
      "bad \xe2\x80\xae"
      "name\nsecond line";  // a right-to-left override in it
  // The same client reports twice. Both requests are answered alike, but only one is to be
  // counted, which the "2 open" further down confirms.
  for (int i = 0; i < 2; ++i) {
    auto r = c.Post((at + "/report").c_str(), httplib::Params{{"reason", reason}, {"lang", "en"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    const std::string location = r->get_header_value("Location");
    EXPECT_TRUE(location.starts_with(at + "?reported=")) << location;
    // Follows the redirect as a browser would, again without the part after "#".
    auto page = c.Get(location.substr(0, location.find('#')).c_str());
    ASSERT_TRUE(page && page->status == 200);
    EXPECT_TRUE(Has(page->body, "Thank you for your report")) << page->body;
  }
  // The thanks come from the form's answer only.
  EXPECT_FALSE(Has(c.Get((at + "?reported=1").c_str())->body, "Thank you"));
  // A second client address is needed for a second report to count. The client c made earlier
  // keeps the first address.
  client_ = NewClient();
  auto other = Client().Post((at + "/report").c_str(), httplib::Params{{"reason", "another"}});
  ASSERT_TRUE(other && other->status == 303);
  // Refused: no reason, one too long, control characters; no such entry.
  for (const std::string& bad :
       {std::string(), std::string("   "), std::string(501, 'x'), std::string("a\x1b[2Jb")}) {
    // Blank text counts as no reason, 501 characters are too many, and the escape character is
    // refused, although the line break in the first reason was accepted.
    auto r = Client().Post((at + "/report").c_str(), httplib::Params{{"reason", bad}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad.size();
    EXPECT_TRUE(Has(r->body, "class=\"message refused\"")) << bad.size();
  }
  auto none = Client().Post("/ranking/games/999999/report", httplib::Params{{"reason", "x"}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
  std::string output, errors;
  ASSERT_EQ(Admin({"reports"}, &output, &errors), 0) << errors;
  // Three reports were sent, two of them by one client, so the line must say 2 open.
  EXPECT_TRUE(Has(output, "entry " + std::to_string(id) + "  typed  77  \"reported\"  /ranking/games/" +
                              std::to_string(id) + "  2 open"))
      << output;
  // The override and the line break both appear as escapes, so one report stays on one line of the
  // terminal.
  EXPECT_TRUE(Has(output, "\"bad \\u{202e}name\\u{000a}second line\"")) << output;
  EXPECT_FALSE(Has(output, "\xe2\x80\xae")) << "an override reached the terminal";
  // A hide closes them; --all lists them still, closed.
  ASSERT_EQ(Admin({"hide", std::to_string(id), "--reason", "reported twice"}, &output, &errors), 0) << errors;
  // Hiding the entry settles its reports, so the operator need not close them one by one.
  EXPECT_TRUE(Has(output, "2 reports closed")) << output;
  ASSERT_EQ(Admin({"reports"}, &output, &errors), 0);
  EXPECT_FALSE(Has(output, "entry " + std::to_string(id))) << output;
  ASSERT_EQ(Admin({"reports", "--all"}, &output, &errors), 0);
  EXPECT_TRUE(Has(output, "0 open, 2 closed  (hidden)")) << output;
  // The entry is hidden by now, so a further report gets 410, unlike the 404 for an entry that
  // never was.
  auto gone = Client().Post((at + "/report").c_str(), httplib::Params{{"reason", "x"}});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 410);
}

// The public log lists every action, newest first, with its time and
// reason, in both languages and as JSON; it names neither the operator nor
// a banned name. Every page's footer leads to it.
TEST_F(RankingApi, TheModerationPageListsTheActions) {
  auto typed = PostScoreForm({{"name", "wrongdoer"}, {"score", "5"}, {"pass", Pass(5)}});
  ASSERT_TRUE(typed && typed->status == 201);
  const std::int64_t id = json::parse(typed->body)["id"];
  std::string errors;
  // The reason contains markup, so the public page has to escape the operator's words as well.
  ASSERT_EQ(Admin({"hide", std::to_string(id), "--reason", "<b>spam</b> entry"}, nullptr, &errors), 0)
      << errors;
  ASSERT_EQ(Admin({"ban", "wrongdoer", "--reason", "spam name"}, nullptr, &errors), 0) << errors;
  std::string log;
  // The operator's log names the account and the banned name; the public page checked below must
  // leave out both.
  ASSERT_EQ(Admin({"log"}, &log, &errors), 0) << errors;
  // The admin command runs under the same account as this test, so this is the name it is expected
  // to log.
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(Has(log, std::string("\"") + user->pw_name + "\"  hide  entry " + std::to_string(id))) << log;
  EXPECT_TRUE(Has(log, "ban  \"wrongdoer\"  \"spam name\"")) << log;
  auto c = Client();
  for (const auto& [lang, words] :
       std::vector<std::pair<std::string, std::string>>{{"ja", "名前を止めた"}, {"en", "Name banned"}}) {
    auto page = c.Get(("/ranking/moderation?lang=" + lang).c_str());
    ASSERT_TRUE(page && page->status == 200) << lang;
    const std::string& html = page->body;
    EXPECT_TRUE(Has(html, words)) << html;
    EXPECT_TRUE(Has(html, "&lt;b&gt;spam&lt;/b&gt; entry")) << html;
    // The ban came after the hide, so its reason has to stand earlier in the page.
    EXPECT_LT(html.find("spam name"), html.find("spam&lt;/b&gt;")) << "newest first";
    EXPECT_TRUE(Has(html, "/ranking/games/" + std::to_string(id)));
    EXPECT_FALSE(Has(html, "wrongdoer")) << "the banned name is repeated";
    // Looks for the name as the whole text of an element, so an account name that happens to be
    // part of another word does not count.
    EXPECT_FALSE(Has(html, std::string(">") + user->pw_name + "<")) << "the operator is named";
  }
  auto j = c.Get("/ranking/moderation?format=json");
  ASSERT_TRUE(j && j->status == 200);
  const json actions = json::parse(j->body)["actions"];
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]["action"], "ban");
  EXPECT_EQ(actions[0]["reason"], "spam name");
  // The ban is listed with its reason but without the name it concerns, while the hide below gives
  // the entry's id.
  EXPECT_FALSE(actions[0].contains("name"));
  EXPECT_EQ(actions[1]["entry"], id);
  EXPECT_FALSE(Has(j->body, "wrongdoer"));
  EXPECT_FALSE(Has(j->body, "operator"));
  for (const char* path : {"/ranking/",
                           "/ranking/games/"
                           "1",
                           "/ranking/players/x"}) {
    // The statuses are not checked: no player "x" was entered, and the page given for that address
    // needs the link in its footer too.
    EXPECT_TRUE(Has(c.Get(path)->body, "href=\"/ranking/moderation?lang=ja\"")) << path;
  }
}

// The operator's command line: 0 done, 1 nothing there or nothing to
// change, 2 a bad command line or a board that cannot be reached; one line
// on standard error whenever it is not 0.
TEST_F(RankingApi, AdminExitStatusesAndItsOneLine) {
  auto typed = PostScoreForm({{"name", "someone"}, {"score", "5"}, {"pass", Pass(5)}});
  ASSERT_TRUE(typed && typed->status == 201);
  const std::string id = std::to_string(json::parse(typed->body)["id"].get<std::int64_t>());
  // The cases run in this order on one board and build on each other: the first valid hide
  // succeeds with 0, the same again has nothing to change and gives 1, and the later unhide meets
  // the ban made before it. Moving a line changes the expected statuses around it.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"remove", id, "--reason", "r"}, 2},
      {{"hide", id}, 2},
      {{"hide", id, "--reason", ""}, 2},
      {{"hide", id, "--reason", std::string(501, 'r')}, 2},
      {{"hide", "0" + id, "--reason", "r"}, 2},
      {{"hide", "-1", "--reason", "r"}, 2},
      {{"hide", id, id, "--reason", "r"}, 2},
      {{"ban", std::string(21, 'n'), "--reason", "r"}, 2},
      {{"reports", "--reason", "r"}, 2},
      {{"log", "--all"}, 2},
      {{"--bogus"}, 2},
      {{"hide", "999999", "--reason", "r"}, 1},
      {{"unhide", id, "--reason", "r"}, 1},
      {{"unban", "someone", "--reason", "r"}, 1},
      {{"hide", id, "--reason", "r"}, 0},
      {{"hide", id, "--reason", "r"}, 1},
      {{"ban", "someone", "--reason", "r"}, 0},
      {{"ban", "someone", "--reason", "r"}, 1},
      {{"unhide", id, "--reason", "r"}, 0},  // stays hidden with the ban
      {{"unhide", id, "--reason", "r"}, 1},
      {{"reports"}, 0},
      {{"log"}, 0},
      {{"--help"}, 0},
  };
  for (const auto& c : cases) {
    std::string output, errors;
    std::string what;
    // Joins the arguments for the failure message, each cut to 30 characters because some cases
    // pass 501.
    for (const std::string& a : c.args) what.append(" ").append(a, 0, 30);
    EXPECT_EQ(Admin(c.args, &output, &errors), c.status) << what << ": " << errors;
    if (c.status != 0) {
      // Counts line ends, so a missing message fails as well as a usage text of several lines.
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << what << ": " << errors;
    }
  }
  std::string errors;
  // Port 1 on the loopback address is not expected to have a database behind it, so this stands
  // for a board that cannot be reached.
  const int status = RankingProcess::Run(
      dir_.Path(), {"admin", "--db", "postgresql://nobody@127.0.0.1:1/nothing", "log"}, errors);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// --- the command line and the process ---

class RankingCommandLine : public ::testing::Test {
 protected:
  // No server is started here, because the command-line options are what these tests vary; each
  // one starts its own.
  ScratchDir dir_{"potamop-ranking"};
};

TEST_F(RankingCommandLine, BadOptionsAndUnreachableDatabasesExitWithStatus2AndOneLine) {
  // One fault per case: a missing value, a port above 65535, a base without its slash or with
  // "..", an unknown or unreachable database, and origins that hold more or less than scheme, host
  // and port.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--listen"},
      {"--listen", "127.0.0.1"},
      {"--listen", "127.0.0.1:99999"},
      {"--base", "ranking"},
      {"--base", "/a/../b"},
      {"--base", "/<script>"},
      {"--db", "mysql://x"},
      {"--db", "sqlite:"},
      {"--db", "sqlite:no-such-folder/ranking.db"},
      {"--db", "postgresql://nobody@127.0.0.1:1/nothing"},
      {"--origin", "potamop.example.org"},
      {"--origin", "ftp://potamop.example.org"},
      {"--origin", "https://potamop.example.org/ranking"},
      {"--origin", "https://user@potamop.example.org"},
      {"--origin", "https://potamop.example.org:0"},
      {"--origin", "https://potamop.example.org:65536"},
      {"--origin", "https://"},
      {"--origin", "https://<script>"},
      {"--origin", "https://potamop.example.org?x"},
  };
  for (const auto& args : cases) {
    std::string errors;
    // Run waits for the process to end, so an option wrongly accepted would show as a server that
    // keeps running and not as a status.
    const int status = RankingProcess::Run(dir_.Path(), args, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0] << " " << status;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

TEST_F(RankingCommandLine, OtherBaseAndRestartKeepTheBoard) {
  // Both servers are given this one file, so what the second shows must have been stored by the
  // first.
  const std::string db = "sqlite:" + (dir_.Path() / "ranking.db").string();
  {
    RankingProcess server;
    // The final slash of the base is accepted and dropped: the board answers at /game/board and
    // its form posts to /game/board/score.
    ASSERT_TRUE(server.Start(dir_.Path(), {"--db", db, "--base", "/game/board/"}));
    httplib::Client c("127.0.0.1", server.port());
    auto r = c.Post("/game/board/api/scores",
                    httplib::Params{{"name", "kept"}, {"score", "9"}, {"pass", Pass(9)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201);
    auto page = c.Get("/game/board");
    ASSERT_TRUE(page && page->status == 200);
    EXPECT_NE(page->body.find("action=\"/game/board/score\""), std::string::npos);
    // With another base the usual address is no longer served.
    EXPECT_EQ(c.Get("/ranking/")->status, 404);
    // A wait status of 0 means a normal exit with code 0, so SIGINT must end the server as cleanly
    // as SIGTERM.
    EXPECT_EQ(server.Stop(SIGINT), 0);
  }
  RankingProcess again;
  // With "/" as the base the paths start at the root, so the list is at /api/top and not at
  // //api/top.
  ASSERT_TRUE(again.Start(dir_.Path(), {"--db", db, "--base", "/"}));
  httplib::Client c("127.0.0.1", again.port());
  auto top = c.Get("/api/top?kind=typed");
  ASSERT_TRUE(top && top->status == 200);
  EXPECT_EQ(json::parse(top->body)["entries"][0]["name"], "kept");
  EXPECT_EQ(c.Get("/")->status, 200);
}

// With --origin, an entry's og: addresses are whole, as a page that shares
// a link needs them.
TEST_F(RankingCommandLine, TheOriginMakesTheSharedAddressesWhole) {
  TestDatabase db(dir_.Path());
  RankingProcess server;
  // The origin is given with a final slash and the base begins with one; the expected addresses
  // below have a single slash between them.
  ASSERT_TRUE(server.Start(
      dir_.Path(), {"--db", db.url(), "--origin", "https://potamop.example.org:8443/", "--base", "/board"}))
      << server.Errors();
  httplib::Client c("127.0.0.1", server.port());
  const std::string record = MakeRecord(dir_.Path(), 9201, 300);
  auto r = c.Post("/board/api/records?name=shared", record, "application/octet-stream");
  ASSERT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
  const std::string at = "/board/games/" + std::to_string(json::parse(r->body)["id"].get<std::int64_t>());
  auto page = c.Get(at.c_str());
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_TRUE(
      Has(page->body, "<meta property=\"og:url\" content=\"https://potamop.example.org:8443" + at + "\">"))
      << page->body;
  EXPECT_TRUE(Has(page->body,
                  "<meta property=\"og:image\" content=\"https://potamop.example.org:8443" + at + ".png\">"));
  // The page's own links stay paths.
  EXPECT_TRUE(Has(page->body, "<img id=\"still\" src=\"" + at + ".png\""));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A board of the third schema, whose proven entries have no record kept:
// the server brings it up to date, and every entry has its page, a proven
// one without a still or a download; games proven now have both.
TEST_F(RankingCommandLine, AThirdSchemaBoardIsMigratedAndItsEntriesHavePages) {
  const std::string file = (dir_.Path() / "old.db").string();
  std::int64_t proven = 0, typed = 0;
  {
    RankingProcess server;
    ASSERT_TRUE(server.Start(dir_.Path(), {"--db", "sqlite:" + file})) << server.Errors();
    httplib::Client c("127.0.0.1", server.port());
    auto r = c.Post("/ranking/api/records?name=old", MakeRecord(dir_.Path(), 9301, 300),
                    "application/octet-stream");
    ASSERT_TRUE(r && r->status == 201);
    proven = json::parse(r->body)["id"];
    auto t = c.Post("/ranking/api/scores",
                    httplib::Params{{"name", "old-typed"}, {"score", "9"}, {"pass", Pass(9)}});
    ASSERT_TRUE(t && t->status == 201);
    typed = json::parse(t->body)["id"];
    // The server has to be gone before the sqlite3 tool rewrites its file, and its clean exit
    // makes sure that both entries are stored.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
  // The board as the third schema kept it: no records, one board of both
  // kinds counted by score, nothing of what came after.
  ASSERT_EQ(std::system(("sqlite3 " + file +
                         " 'DROP INDEX entries_kind; DROP INDEX entries_day; DROP INDEX entries_week;"
                         " DROP INDEX entries_recent; DROP INDEX entries_player; DROP INDEX entries_hidden;"
                         " DROP TABLE banned_names; DROP TABLE moderation_log; DROP TABLE reports;"
                         " DROP TABLE board_keys; ALTER TABLE entries DROP COLUMN hidden;"
                         " ALTER TABLE entries DROP COLUMN day; ALTER TABLE entries DROP COLUMN week;"
                         " ALTER TABLE entries DROP COLUMN record; DROP TABLE board_counts;"
                         " CREATE TABLE board_counts (level INTEGER NOT NULL, bucket BIGINT NOT NULL,"
                         " n BIGINT NOT NULL, PRIMARY KEY (level, bucket)) WITHOUT ROWID;"
                         " INSERT INTO board_counts SELECT 3, score, COUNT(*) FROM entries GROUP BY score;"
                         " UPDATE ranking_schema SET version = 3'")
                            .c_str()),
            0);
  // This start has to do the migration. The old table of counts had one row per score without
  // regard to kind, so the counts for each kind must be worked out again from the entries.
  RankingProcess server;
  ASSERT_TRUE(server.Start(dir_.Path(), {"--db", "sqlite:" + file})) << server.Errors();
  httplib::Client c("127.0.0.1", server.port());
  for (const std::int64_t id : {proven, typed}) {
    const std::string at = "/ranking/games/" + std::to_string(id);
    auto page = c.Get(at.c_str());
    ASSERT_TRUE(page && page->status == 200) << id;
    // The page of a proven entry without a kept record must not offer a picture or a download,
    // since those addresses answer 404.
    EXPECT_FALSE(Has(page->body, "id=\"still\"")) << id;
    EXPECT_FALSE(Has(page->body, ".pmr")) << id;
    for (const char* suffix : {".pmr", ".png", ".unpacked"}) {
      auto r = c.Get((at + suffix).c_str());
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 404) << at << suffix;
    }
  }
  auto r =
      c.Post("/ranking/api/records?name=new", MakeRecord(dir_.Path(), 9302, 300), "application/octet-stream");
  ASSERT_TRUE(r && r->status == 201);
  const std::string at = "/ranking/games/" + std::to_string(json::parse(r->body)["id"].get<std::int64_t>());
  auto page = c.Get(at.c_str());
  ASSERT_TRUE(page && page->status == 200);
  // A game entered after the migration has its record kept, so the migrated table must accept
  // records like a new one.
  EXPECT_TRUE(Has(page->body, "id=\"still\""));
  auto still = c.Get((at + ".png").c_str());
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST_F(RankingCommandLine, NewerSchemaIsRefused) {
  const std::string file = (dir_.Path() / "newer.db").string();
  {
    // Run once only to create a current board, whose version number is then raised by hand.
    RankingProcess server;
    ASSERT_TRUE(server.Start(dir_.Path(), {"--db", "sqlite:" + file}));
    server.Stop(SIGTERM);
  }
  ASSERT_EQ(std::system(("sqlite3 " + file + " 'UPDATE ranking_schema SET version = 99'").c_str()), 0);
  std::string errors;
  // Port 0 lets the system choose a free port, so the expected failure cannot come from a port in
  // use.
  const int status =
      RankingProcess::Run(dir_.Path(), {"--listen", "127.0.0.1:0", "--db", "sqlite:" + file}, errors);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_NE(errors.find("newer"), std::string::npos) << errors;
}

// A request whose body is still arriving when SIGTERM comes is answered in
// full before the server exits with status 0.
TEST_F(RankingCommandLine, SigtermFinishesTheRequestInFlight) {
  TestDatabase db(dir_.Path());
  RankingProcess server;
  ASSERT_TRUE(server.Start(dir_.Path(), {"--db", db.url()})) << server.Errors();
  // A raw socket is used because the request has to be sent in two parts with the signal in
  // between, which the HTTP client does not offer.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string body = "name=in-flight&score=11&pass=" + Pass(11);
  // Content-Length covers the whole body, so after the first part the server knows that more is to
  // come. Connection: close makes it end the connection after the answer.
  const std::string head =
      "POST /ranking/api/scores HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  // The first ten bytes of the body are "name=in-fl"; the score and its check number arrive only
  // after the signal.
  const std::string first = head + body.substr(0, 10);
  ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // Gives the server time to read the first part, so that the request is in progress when the
  // signal comes. The second pause lets the shutdown begin before the rest is sent.
  usleep(300000);
  kill(server.pid(), SIGTERM);
  usleep(300000);
  const std::string rest = body.substr(10);
  ASSERT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  std::string answer;
  char buf[1024];
  // Reads until the server closes the connection, which read reports as 0; an error ends the loop
  // too and leaves an incomplete answer for the check below.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 201")) << answer;
  // The signal was already sent by kill above, so Stop is given 0 and its wait status is what
  // counts.
  const int status = server.Stop(0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace potamop::ranking::testing
