// The game-over stills' queue and keep, without a server: a full queue is
// refused at once, one drawing answers everyone who asked for that still, a
// missing typeface is told (once a while) rather than a crash, a record that
// cannot be re-run is no still, and the kept stills stay within their bounds.
#include "ranking/submissions/stills.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "records/format.h"
#include "tests/ranking/game_records.h"
#include "tests/support/fakes.h"

namespace potamop::ranking::testing {
namespace {

using Outcome = Stills::Outcome;

// Holds whoever waits on it until it is opened.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitForArrival() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_ > 0; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

std::future<Stills::Answer> Ask(Stills& stills, std::int64_t id, const std::string& record) {
  auto promise = std::make_shared<std::promise<Stills::Answer>>();
  auto answer = promise->get_future();
  stills.Draw(id, record, [promise](Stills::Answer a) { promise->set_value(std::move(a)); });
  return answer;
}

bool Ready(const std::future<Stills::Answer>& answer) {
  return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(Stills, AFullQueueIsRefusedAtOnceAndOneDrawingAnswersAllWhoAskedForIt) {
  const std::string record = GameRecord(11, 200);
  Gate typeface;
  int opened = 0;
  Stills stills({.workers = 1, .waiting = 1}, [&] {
    typeface.Wait();  // the one worker is held here, its re-run done
    ++opened;
    return std::make_unique<potamop::testing::RecordingCanvas>();
  });
  auto first = Ask(stills, 1, record);
  typeface.WaitForArrival();
  auto second = Ask(stills, 2, record);       // waits in the queue's one place
  auto first_again = Ask(stills, 1, record);  // both wait for drawings under way
  auto second_again = Ask(stills, 2, record);
  auto third = Ask(stills, 3, record);
  ASSERT_TRUE(Ready(third));
  EXPECT_EQ(third.get().outcome, Outcome::kBusy);
  EXPECT_FALSE(Ready(first) || Ready(second) || Ready(first_again) || Ready(second_again));

  typeface.Open();
  const Stills::Answer a = first.get(), b = first_again.get(), c = second.get(), d = second_again.get();
  for (const Stills::Answer& answer : {a, b, c, d}) {
    ASSERT_EQ(answer.outcome, Outcome::kDrawn);
    ASSERT_NE(answer.png, nullptr);
  }
  EXPECT_EQ(a.png, b.png);  // one drawing, not two
  EXPECT_EQ(c.png, d.png);
  EXPECT_TRUE(*a.png == *c.png);  // the same record
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Ask(stills, 3, record).get().outcome, Outcome::kDrawn);
  EXPECT_EQ(Ask(stills, 4, "not a record").get().outcome, Outcome::kUnreadable);
}

TEST(Stills, AMissingTypefaceIsToldOnceAWhileAndDrawsNothing) {
  const std::string record = GameRecord(12, 200);
  int tries = 0;
  Stills stills({}, [&]() -> std::unique_ptr<TextCanvas> {
    ++tries;
    throw FontError("no Japanese gothic is installed");
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Ask(stills, 1, record).get().outcome, Outcome::kNoTypeface);
  EXPECT_EQ(Ask(stills, 2, record).get().outcome, Outcome::kNoTypeface);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("no Japanese gothic is installed"), std::string::npos) << log;
  EXPECT_EQ(tries, 1);  // not looked for again at once
  EXPECT_EQ(stills.Kept(1), nullptr);
}

TEST(Stills, KeptStillsStayWithinTheirBoundsTheLatestAskedForLast) {
  const std::string record = GameRecord(13, 200);
  const auto canvas = [] { return std::make_unique<potamop::testing::RecordingCanvas>(); };
  {
    Stills stills({.cache_entries = 2}, canvas);
    for (const std::int64_t id : {1, 2, 3}) ASSERT_EQ(Ask(stills, id, record).get().outcome, Outcome::kDrawn);
    EXPECT_EQ(stills.Kept(1), nullptr);
    ASSERT_NE(stills.Kept(2), nullptr);  // asked for again: now the last to go
    ASSERT_EQ(Ask(stills, 4, record).get().outcome, Outcome::kDrawn);
    EXPECT_EQ(stills.Kept(3), nullptr);
    EXPECT_NE(stills.Kept(2), nullptr);
    EXPECT_NE(stills.Kept(4), nullptr);
  }
  Stills one(StillsLimits{}, canvas);
  const std::size_t bytes = Ask(one, 1, record).get().png->size();
  Stills by_bytes({.cache_bytes = bytes * 3 / 2}, canvas);
  for (const std::int64_t id : {1, 2}) ASSERT_EQ(Ask(by_bytes, id, record).get().outcome, Outcome::kDrawn);
  EXPECT_EQ(by_bytes.Kept(1), nullptr);
  EXPECT_NE(by_bytes.Kept(2), nullptr);
}

}  // namespace
}  // namespace potamop::ranking::testing
