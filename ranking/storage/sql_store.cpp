// The board's store on either database. Reads lease a pooled connection of
// their own. Writes go to a writer thread: whatever submissions are waiting
// when it comes round are entered in one transaction, one after another (each
// with its own id and place, as if entered alone), and committed once; each
// caller is answered when that commit has reached the disk, or with the
// StoreError that ended it. Submissions to count go the same way, in a
// transaction of their own whose commit does not wait for the disk: on
// SQLite, whose file takes one writer at a time, by the same thread just
// before the entries; on PostgreSQL by a writer of their own. There each
// transaction's statements go to the server in one exchange.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ranking/storage/board_sql.h"
#include "ranking/storage/connection_pool.h"

namespace potamop::ranking {

namespace {

// Readers beyond a handful wait for a connection rather than open more.
constexpr std::size_t kMostConnections = 8;
// The most submissions one commit takes; the rest wait for the next.
constexpr std::size_t kMostInOneCommit = 256;
// The counted submissions of quiet clients are swept this often.
constexpr std::size_t kSweepEvery = 256;

// A caller waiting for the writer: its answer, then a nudge.
struct Waiting {
  std::exception_ptr error;
  std::promise<void> answered;
};

struct WaitingAdd : Waiting {
  explicit WaitingAdd(const Submission& s) : submission(s) {}
  const Submission& submission;
  std::optional<Placed> placed;
};

struct WaitingCount : Waiting {
  WaitingCount(const std::string& client, std::int64_t now_us, std::int64_t since_us, std::int64_t most)
      : client(client), now_us(now_us), since_us(since_us), most(most) {}
  const std::string& client;
  const std::int64_t now_us, since_us, most;
  bool allowed = false;
};

class SqlStore final : public Store {
 public:
  explicit SqlStore(SqlBackend backend)
      : dialect_(backend.dialect),
        pool_(backend.connect, kMostConnections),
        counter_(dialect_.one_writer ? &enterer_ : &own_counter_) {
    std::unique_ptr<SqlConnection> first = backend.connect();
    MigrateBoard(*first, dialect_);
    link_key_ = LinkKeyOfBoard(*first);
    pool_.Give(std::move(first));
    enterer_.thread = std::thread([this] { Write(enterer_); });
    if (counter_ == &own_counter_) own_counter_.thread = std::thread([this] { Write(own_counter_); });
  }

  ~SqlStore() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    for (Writer* writer : {&enterer_, &own_counter_}) {
      writer->work.notify_one();
      if (writer->thread.joinable()) writer->thread.join();
    }
  }

  std::optional<Placed> Add(const Submission& submission) override {
    if (submission.score < 0) throw StoreError("a score below 0 has no place on the board");
    WaitingAdd add(submission);
    Wait(add, adds_, enterer_);
    return add.placed;
  }

  bool CountSubmission(const std::string& client, std::int64_t now_us, std::int64_t window_us,
                       std::int64_t most) override {
    WaitingCount count(client, now_us, now_us - window_us, most);
    Wait(count, counts_, *counter_);
    return count.allowed;
  }

  std::vector<Entry> Top(std::int64_t limit) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return TopOfBoard(*lease, limit);
  }

  std::optional<std::int64_t> PlaceOf(std::int64_t id) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return PlaceOnBoard(*lease, id);
  }

  std::optional<EntryDetail> Find(std::int64_t id) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return FindOnBoard(*lease, id);
  }

  const std::string& LinkKey() override { return link_key_; }

  std::optional<std::string> RecordBytes(std::int64_t id) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return RecordOnBoard(*lease, id);
  }

  BoardPage Board(const BoardQuery& query) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return BoardOfPeriod(*lease, query);
  }

  PlayerPage PlayerEntries(const std::string& name, std::int64_t limit,
                           const std::optional<PageCursor>& after) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return EntriesOfPlayer(*lease, dialect_, name, limit, after);
  }

  PlayerStats PlayerSummary(const std::string& name) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return StatsOfPlayer(*lease, dialect_, name);
  }

  std::vector<std::string> NamesStartingWith(const std::string& prefix, std::int64_t limit) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return NamesFrom(*lease, dialect_, prefix, limit);
  }

  std::vector<PlacedEntry> Recent(Period period, std::int64_t now_us, bool proven_only,
                                  std::int64_t limit) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return RecentOnBoard(*lease, dialect_, period, now_us, proven_only, limit);
  }

  bool HasDigest(const std::string& digest) override {
    if (digest.empty()) return false;  // typed entries have none
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return DigestOnBoard(*lease, digest);
  }

  bool HasSent(const std::string& sent) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return SentOnBoard(*lease, sent);
  }

  std::vector<SameStart> StartedFrom(std::uint32_t seed, std::int64_t most) override {
    ConnectionPool::Lease lease(pool_, ConnectionPool::Use::kRead);
    return StartedFromOnBoard(*lease, seed, most);
  }

 private:
  // A thread that runs the transactions of the queues it serves.
  struct Writer {
    std::condition_variable work;
    std::thread thread;
  };

  template <class W>
  void Wait(W& waiting, std::vector<W*>& queue, Writer& writer) {
    std::future<void> answered = waiting.answered.get_future();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) throw StoreError("the board is closing");
      queue.push_back(&waiting);
    }
    writer.work.notify_one();
    answered.wait();
    if (waiting.error) std::rethrow_exception(waiting.error);
  }

  // Moves up to a commit's worth from the front of `queue` to `batch`.
  template <class W>
  static void TakeSome(std::vector<W*>& queue, std::vector<W*>& batch) {
    const std::size_t n = std::min(queue.size(), kMostInOneCommit);
    batch.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
  }

  void Write(Writer& self) {
    const bool counting = counter_ == &self;
    const bool entering = &enterer_ == &self;
    std::vector<WaitingCount*> counts;
    std::vector<WaitingAdd*> adds;
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto waiting = [&] { return (counting && !counts_.empty()) || (entering && !adds_.empty()); };
      self.work.wait(lock, [&] { return stopping_ || waiting(); });
      if (!waiting()) return;  // stopping, and every caller answered
      if (counting) TakeSome(counts_, counts);
      if (entering) TakeSome(adds_, adds);
      lock.unlock();
      // One connection for both, whose cache of the board's pages stays
      // true from one commit to the next.
      std::optional<ConnectionPool::Lease> lease;
      if (!counts.empty()) CountAll(lease, counts);
      if (!adds.empty()) EnterAll(lease, adds);
      counts.clear();
      adds.clear();
      lease.reset();
      lock.lock();
    }
  }

  void CountAll(std::optional<ConnectionPool::Lease>& lease, std::vector<WaitingCount*>& batch) {
    std::vector<SqlCall> calls = Opening(dialect_.loose_commits, dialect_.pace_lock);
    // The rows of every client that has been quiet for a whole window go,
    // so the table stays as small as the last minute.
    if ((counted_ + batch.size()) / kSweepEvery != counted_ / kSweepEvery) {
      std::int64_t since = batch.front()->since_us;
      for (const WaitingCount* w : batch) since = std::min(since, w->since_us);
      ForgetRecent(calls, since);
    }
    counted_ += batch.size();
    const std::size_t first = calls.size();
    for (const WaitingCount* w : batch) CountRecent(calls, w->client, w->now_us, w->since_us, w->most);
    // Nothing to look at before this commit: it goes with the rest.
    calls.push_back(SqlCall{"COMMIT", {}, 0, {}});
    Commit(lease, batch, calls, false, [&] {
      for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->allowed = CountedRecent(calls[first + i]);
    });
  }

  void EnterAll(std::optional<ConnectionPool::Lease>& lease, std::vector<WaitingAdd*>& batch) {
    std::vector<SqlCall> calls = Opening(dialect_.durable_commits, dialect_.board_lock);
    const std::size_t first = calls.size();
    for (const WaitingAdd* w : batch) EnterOnBoard(calls, w->submission);
    Commit(lease, batch, calls, true, [&] {
      for (std::size_t i = 0; i < batch.size(); ++i) {
        batch[i]->placed = EnteredOnBoard(&calls[first + i * kCallsPerEntry]);
      }
    });
  }

  // The calls that open a transaction: how its commit is to be kept, its
  // beginning, and the lock that servers sharing the database take in turn.
  std::vector<SqlCall> Opening(const char* durability, const char* lock) const {
    std::vector<SqlCall> calls;
    for (const char* sql : {durability, dialect_.begin_write, lock}) {
      if (*sql != '\0') calls.push_back(SqlCall{sql, {}, 0, {}});
    }
    return calls;
  }

  // Runs the calls (a transaction, from its opening on) on the lease, taken
  // now when there is none, reads what they gave, and then commits (unless
  // the calls end with it); then answers every caller of the batch: with
  // its result once committed, else with the error. A connection that
  // failed is closed and the lease let go.
  template <class W, class Read>
  void Commit(std::optional<ConnectionPool::Lease>& lease, std::vector<W*>& batch,
              std::vector<SqlCall>& calls, bool commit_after_reading, const Read& read) {
    std::exception_ptr error;
    try {
      if (!lease) lease.emplace(pool_, ConnectionPool::Use::kWrite);
      (*lease)->RunTogether(calls);
      read();
      if (commit_after_reading) (*lease)->Exec("COMMIT");
    } catch (const StoreError&) {
      error = std::current_exception();
    } catch (const std::exception& e) {
      error = std::make_exception_ptr(StoreError(e.what()));
    }
    if (error && lease) {
      lease->Discard();  // closing it rolls back whatever it began
      lease.reset();
    }
    for (W* w : batch) {
      w->error = error;
      std::promise<void> answer = std::move(w->answered);  // kept here while it is set
      answer.set_value();
    }
  }

  const SqlDialect dialect_;
  ConnectionPool pool_;
  std::string link_key_;
  std::mutex mutex_;
  std::vector<WaitingCount*> counts_;
  std::vector<WaitingAdd*> adds_;
  bool stopping_ = false;
  std::size_t counted_ = 0;  // the counting writer's own
  Writer enterer_;           // enters submissions
  Writer own_counter_;       // counts them where that needs no turn of the enterer's
  Writer* const counter_;
};

}  // namespace

std::unique_ptr<Store> OpenSqlStore(SqlBackend backend) {
  return std::make_unique<SqlStore>(std::move(backend));
}

}  // namespace potamop::ranking
