// What a submission comes to, apart from HTTP: every refusal of the table
// with its status and texts, records looked up before their re-run, the
// proof queue's bound, the per-client limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <future>

#include "game/game.h"
#include "ranking/submissions/submissions.h"
#include "ranking/views/texts.h"
#include "tests/ranking/fake_board.h"

namespace potamop::ranking::testing {
namespace {

using json = nlohmann::json;

// Runs Submissions against an in-memory board and a prover whose re-runs can be held back. Member
// order matters: submissions_ is built from the board, prover and queue, so it stands after them.
class SubmissionsTest : public ::testing::Test {
 protected:
  // Each clock read moves time on by one, so no two reads are equal.
  SubmissionsTest()
      : proofs_(1, 1), submissions_(board_, prover_.prover(), proofs_, [] { return now_us++; }) {}
  // Release comes first: Join waits for the worker, which a held re-run would keep busy. Joining
  // here, before the members go, also means no job can outlive submissions_.
  ~SubmissionsTest() override {
    prover_.Release();
    proofs_.Close();
    proofs_.Join();
  }

  // A record's outcome, waiting for its re-run.
  Outcome Record(const std::string& bytes, const std::string* name, const std::string& client = "192.0.2.1") {
    std::promise<Outcome> promise;
    // The callback may run during this call or later on the worker; the promise takes both. It
    // must come exactly once: a second set_value throws, and none at all hangs the test.
    submissions_.Record(client, name, false, bytes, [&](const Outcome& out) { promise.set_value(out); });
    return promise.get_future().get();
  }

  // Static, so the captureless lambda can reach it; it runs on from test to test within one
  // process.
  static inline std::int64_t now_us = 1'000'000;
  FakeBoard board_;
  FakeProver prover_;
  ProofQueue proofs_;
  Submissions submissions_;
};

// Each refusal's status and texts come from its one row.
void ExpectRefused(const Outcome& out, Refusal refusal) {
  // ASSERT leaves only this helper, not the calling test, but it keeps the next line from reading
  // an empty optional.
  ASSERT_TRUE(out.refusal.has_value()) << out.Json();
  EXPECT_EQ(*out.refusal, refusal) << out.Json();
  EXPECT_EQ(out.Status(), RowOf(refusal).status);
  const json body = json::parse(out.Json());
  // Only the beginning is compared, so a refusal may add its own detail after the row's text.
  EXPECT_TRUE(body["error"].get<std::string>().starts_with(RowOf(refusal).english)) << out.Json();
  EXPECT_TRUE(OutcomeText(out, Lang::kJapanese).starts_with(RowOf(refusal).japanese))
      << OutcomeText(out, Lang::kJapanese);
}

TEST_F(SubmissionsTest, TypedScoresAreCheckedInTurn) {
  const std::string name = "ポタ", bad_name = std::string(21, 'x'), score = "167",
                    pass = std::to_string(PassCode(167));
  // 2147483648 is 2^31, one more than a signed 32-bit integer holds.
  const std::string big = "2147483648", letters = "12a", wrong = std::to_string(PassCode(167) + 1);
  struct Case {
    const char* what;
    // The fields are pointers, so the strings above must outlive the table; nullptr stands for a
    // field that was not sent.
    TypedFields fields;
    std::optional<Refusal> refusal;
  };
  // The good row goes first and is the only one stored, hence id 1 and place 1.
  const Case cases[] = {
      {"all there", {&name, &score, &pass, false}, std::nullopt},
      {"repeated", {&name, &score, &pass, true}, Refusal::kFieldRepeated},
      {"no name", {nullptr, &score, &pass, false}, Refusal::kFieldsMissing},
      {"no pass", {&name, &score, nullptr, false}, Refusal::kFieldsMissing},
      {"long name", {&bad_name, &score, &pass, false}, Refusal::kBadName},
      {"score too big", {&name, &big, &pass, false}, Refusal::kBadScore},
      {"pass not a number", {&name, &score, &letters, false}, Refusal::kBadPass},
      {"wrong pass", {&name, &score, &wrong, false}, Refusal::kPassMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's label doubles as the client, so rows don't add to each other's submission count.
    const Outcome out = submissions_.Typed(c.what, c.fields);
    if (c.refusal) {
      ExpectRefused(out, *c.refusal);
    } else {
      EXPECT_EQ(out.Status(), 201);
      EXPECT_EQ(json::parse(out.Json()), json::parse(R"({"id":1,"place":1})"));
    }
  }
  EXPECT_EQ(board_.Top(10).size(), 1u);
}

TEST_F(SubmissionsTest, RecordsAreLookedUpBeforeTheirReRun) {
  const std::string name = "証明";
  // The fake prover reads plain text as a record: here the game is g1 and its score 500.
  const Outcome first = Record("game:g1:500", &name);
  ASSERT_EQ(first.Status(), 201) << first.Json();
  EXPECT_EQ(json::parse(first.Json()), json::parse(R"({"id":1,"place":1,"score":500,"verified":true})"));
  EXPECT_EQ(prover_.proofs(), 1);

  // The same bytes again: 409 with no second re-run (only the header and
  // the bytes' hash are looked at before one).
  ExpectRefused(Record("game:g1:500", &name), Refusal::kSentBefore);
  EXPECT_EQ(prover_.proofs(), 1);
  // The same game in other bytes (another score claimed does not matter):
  // its digest is the re-run's, so 409 after it.
  ExpectRefused(Record("game:g1:900", &name), Refusal::kSentBefore);
  EXPECT_EQ(prover_.proofs(), 2);

  const std::string long_name(21, 'n');
  struct Case {
    const char* what;
    std::string bytes;
    const std::string* name;
    Refusal refusal;
  };
  const Case cases[] = {
      {"over 1 MiB", std::string(kMaxRecordBytes + 1, 'g'), &name, Refusal::kRecordTooLarge},
      {"no name", "game:g2:1", nullptr, Refusal::kNameMissing},
      {"bad name", "game:g2:1", &long_name, Refusal::kBadName},
      {"unreadable", "PNG", &name, Refusal::kUnreadable},
      {"disagrees", "wrong:g3", &name, Refusal::kDisagrees},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Record(c.bytes, c.name), c.refusal);
  }
  // Sent a second time, these bytes still get the mismatch and not kSentBefore: a record that
  // failed its re-run isn't remembered as sent.
  EXPECT_NE(Record("wrong:g3", &name).Json().find("at frame 61: the state differs"), std::string::npos);
  EXPECT_EQ(board_.Top(10).size(), 1u);
}

TEST_F(SubmissionsTest, AFullProofQueueAnswersAtOnce) {
  const std::string name = "待つ";
  // One re-run running and one waiting fill a queue of one worker and one
  // place.
  std::promise<Outcome> running, waiting;
  // Called directly because the fixture's Record would block until the held re-run is released.
  submissions_.Record("a", &name, false, "game:wait1:10",
                      [&](const Outcome& out) { running.set_value(out); });
  // Until the worker has taken the first job, that job fills the only waiting place and the second
  // would be refused. Polls for about a second at most.
  for (int i = 0; i < 500 && prover_.held() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  submissions_.Record("b", &name, false, "game:wait2:20",
                      [&](const Outcome& out) { waiting.set_value(out); });
  // Blocking is fine here only because the refusal comes while both earlier records are still
  // held.
  const Outcome busy = Record("game:g9:30", &name, "c");
  ExpectRefused(busy, Refusal::kProofsBusy);
  EXPECT_GT(RetryAfter(Refusal::kProofsBusy), 0);
  prover_.Release();
  EXPECT_EQ(running.get_future().get().Status(), 201);
  EXPECT_EQ(waiting.get_future().get().Status(), 201);
}

// Re-runs must not take the cores from the threads that answer pages.
TEST(ProofQueueTest, WorkersRunBelowTheAnsweringThreads) {
  // On Linux each thread has its own nice value, so asking by thread id reads the caller's alone;
  // a higher number means lower priority.
  const auto nice_here = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  const int before = nice_here();
  ProofQueue queue(2, 4);
  std::promise<int> nice;
  ASSERT_TRUE(queue.TryPush([&](bool) { nice.set_value(nice_here()); }));
  EXPECT_GE(nice.get_future().get(), ProofQueue::kNice);
  EXPECT_EQ(nice_here(), before);  // the workers' own, not the whole server's
}

TEST_F(SubmissionsTest, ThirtyOneInAMinuteFromOneClientIsTooMany) {
  const std::string name = "x";
  // These lack score and pass, yet each counts towards the limit, and the record that follows
  // shares the same count.
  for (int i = 0; i < 30; ++i) {
    EXPECT_NE(submissions_.Typed("192.0.2.9", TypedFields{&name, nullptr, nullptr, false}).Status(), 429);
  }
  ExpectRefused(Record("game:g4:1", &name, "192.0.2.9"), Refusal::kTooManySubmissions);
  EXPECT_GT(RetryAfter(Refusal::kTooManySubmissions), 0);
  // The same bytes pass from another address: the limit is per client, and the refused attempt did
  // not mark the record as sent.
  EXPECT_EQ(Record("game:g4:1", &name, "192.0.2.10").Status(), 201);
}

TEST_F(SubmissionsTest, ABoardThatIsDownIsA503) {
  const std::string name = "n", score = "1", pass = std::to_string(PassCode(1));
  // Both submissions below are otherwise valid, so the refusal can only come from the board.
  board_.down = true;
  ExpectRefused(submissions_.Typed("d", TypedFields{&name, &score, &pass, false}), Refusal::kStoreDown);
  ExpectRefused(Record("game:g5:1", &name), Refusal::kStoreDown);
}

TEST_F(SubmissionsTest, RecordsWaitingWhenTheQueueClosesAreAnswered) {
  const std::string name = "n";
  std::promise<Outcome> running, waiting;
  submissions_.Record("a", &name, false, "game:wait3:1", [&](const Outcome& out) { running.set_value(out); });
  for (int i = 0; i < 500 && prover_.held() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  submissions_.Record("b", &name, false, "game:g6:1", [&](const Outcome& out) { waiting.set_value(out); });
  // Close answers the waiting record while the first is still held; the fixture's destructor calls
  // Close again, so it must bear a second call.
  proofs_.Close();
  // Read before Release, which shows the answer did not need the worker to come free.
  ExpectRefused(waiting.get_future().get(), Refusal::kShuttingDown);
  prover_.Release();
  // A re-run already under way when the queue closes still finishes and is stored.
  EXPECT_EQ(running.get_future().get().Status(), 201);
}

}  // namespace
}  // namespace potamop::ranking::testing
