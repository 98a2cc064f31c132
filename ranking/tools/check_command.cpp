// potamop-ranking check: every proven entry's record re-run with the game's
// own code, through the prover the server proves new submissions with, and
// the counts per score and the ranks among equals that make places cheap
// checked against the entries; all in one snapshot of the board, while
// servers run on.
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ranking/storage/board_copy.h"
#include "ranking/storage/open_store.h"
#include "ranking/submissions/prover.h"
#include "ranking/tools/command_line.h"
#include "ranking/tools/commands.h"
#include "ranking/tools/terminal_text.h"

namespace potamop::ranking {

namespace {

// The most lines of counts or ranks that do not hold; the rest are counted.
constexpr std::int64_t kMostListed = 10000;

// Throws StoreError when no table is called "entries". Inside RunCheck that ends in the second
// catch, with exit status 2, like a failing database.
const BoardTable& EntriesTable() {
  for (const BoardTable& table : BoardTables()) {
    if (std::string_view(table.name) == "entries") return table;
  }
  throw StoreError("the board has no entries");
}

// The columns of an entry that a check reads.
struct EntryColumns {
  // The order here must stay that of the initialisers in ColumnsOfEntries. They are positional and
  // all of one type, so the compiler would not notice two that were swapped.
  std::size_t id, name, score, verified, digest, frames, rules, record;
};

// Looks the positions up once, so that Judge and Report index a row directly instead of searching
// for a column by name for each entry.
EntryColumns ColumnsOfEntries() {
  const BoardTable& t = EntriesTable();
  return EntryColumns{ColumnIndex(t, "id"),       ColumnIndex(t, "name"),   ColumnIndex(t, "score"),
                      ColumnIndex(t, "verified"), ColumnIndex(t, "digest"), ColumnIndex(t, "frames"),
                      ColumnIndex(t, "rules"),    ColumnIndex(t, "record")};
}

// Null when the cell holds anything but text, SQL NULL included. The pointer is into `v` and lives
// no longer than it does.
const std::string* TextOf(const SqlValue& v) { return std::get_if<std::string>(&v); }
// A cell that holds no integer reads as 0, so an entry without a `verified` value counts as typed,
// not proven.
std::int64_t NumberOf(const SqlValue& v) {
  const auto* n = std::get_if<std::int64_t>(&v);
  return n ? *n : 0;
}

// One entry to check and, once checked, what does not hold of it.
struct Proof {
  BoardRow row;
  // Set before the prover's verdict is known, so a record that fails to prove counts as re-run
  // too.
  bool rerun = false;      // its record was re-run
  bool no_record = false;  // proven before records were kept
  std::string faults;      // "" when it holds
};

// Writes what does not hold into `p` and touches no other shared state, which lets the threads of
// Judges run it at once without a lock, each on its own entry.
void Judge(Proof& p, const EntryColumns& c, const Prover& prover) {
  std::vector<std::string> faults;
  const BoardRow& r = p.row;
  const std::string* digest = TextOf(r[c.digest]);
  const auto* record = std::get_if<SqlBytes>(&r[c.record]);
  const bool kept_frames = std::holds_alternative<std::int64_t>(r[c.frames]);
  const std::string* rules = TextOf(r[c.rules]);
  // A typed entry must keep none of the four proofs. A proven one must keep a digest, and its
  // record is re-run if there is one; a missing record is only noted, not a fault.
  if (NumberOf(r[c.verified]) == 0) {
    if (digest || record || kept_frames || rules)
      faults.push_back("typed, yet it keeps a game's digest or record");
  } else {
    if (!digest) faults.push_back("proven, yet it keeps no digest");
    if (!record) {
      p.no_record = true;
    } else {
      p.rerun = true;
      // The prover works from the record's bytes alone. What the board keeps is compared
      // afterwards, and only if the record proves, since a failed verdict has no result worth
      // comparing.
      const records::Verdict v = prover.prove(record->bytes);
      if (v.kind != records::Verdict::Kind::kVerified) {
        faults.push_back(
            "its record does not prove: " + ForTerminal(v.reason) +
            (v.kind == records::Verdict::Kind::kMismatch ? " (frame " + std::to_string(v.frame) + ")" : ""));
      } else {
        const std::int64_t score = NumberOf(r[c.score]);
        if (v.score != score) {
          faults.push_back("its record gives the score " + std::to_string(v.score) + ", the board keeps " +
                           std::to_string(score));
        }
        // Digest, frames and rules are compared only where the board keeps them. A missing digest
        // has already been named above; missing frames or rules are no fault. The score is
        // compared in every case.
        if (digest && v.digest != *digest) {
          faults.push_back("its record gives the digest " + ForTerminal(v.digest) + ", the board keeps " +
                           ForTerminal(*digest));
        }
        if (kept_frames && v.frames != NumberOf(r[c.frames])) {
          faults.push_back("its record plays " + std::to_string(v.frames) + " frames, the board keeps " +
                           std::to_string(NumberOf(r[c.frames])));
        }
        if (rules && v.rules != *rules) {
          faults.push_back("its record's rules are " + ForTerminal(v.rules) + ", the board keeps " +
                           ForTerminal(*rules));
        }
      }
    }
  }
  // One entry may have several faults; they are joined into a single line, as in "proven, yet it
  // keeps no digest; its record plays 900 frames, the board keeps 901".
  for (const std::string& fault : faults) p.faults += (p.faults.empty() ? "" : "; ") + fault;
}

// Threads that judge a batch of entries while the next is read.
class Judges {
 public:
  // The threads hold `columns` and `prover` by reference until they are joined, so both must
  // outlive this object.
  Judges(unsigned count, const EntryColumns& columns, const Prover& prover) {
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this, &columns, &prover] { Work(columns, prover); });
    }
  }
  ~Judges() {
    {
      // The flag is set under the mutex. Otherwise a worker that had just found it false, but was
      // not yet asleep, could miss the notification, and join would wait for ever.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Judges(const Judges&) = delete;
  Judges& operator=(const Judges&) = delete;

  // Judges every entry of `batch`, which stays put until Wait returns.
  void Start(std::vector<Proof>& batch) {
    {
      // The three fields change together under the lock, so no worker sees a new batch with an old
      // index. The batch before must have been waited for, as its count of entries left is
      // overwritten here. An empty batch is allowed: Wait then returns at once.
      std::lock_guard lock(mutex_);
      batch_ = &batch;
      next_ = 0;
      left_ = batch.size();
    }
    work_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return left_ == 0; });
    // Workers look at the batch's size whenever they wake. Forgetting the batch here, still under
    // the lock, lets the caller change or swap the vector afterwards.
    batch_ = nullptr;
  }

 private:
  // Each worker claims the next index under the lock, judges that entry without it, then takes the
  // lock again to count it as finished.
  void Work(const EntryColumns& columns, const Prover& prover) {
    for (;;) {
      Proof* p = nullptr;
      {
        std::unique_lock lock(mutex_);
        // Stopping comes before work that is left: entries not yet claimed stay unjudged once the
        // destructor has set the flag.
        work_.wait(lock, [&] { return stopping_ || (batch_ != nullptr && next_ < batch_->size()); });
        if (stopping_) return;
        p = &(*batch_)[next_++];
      }
      // Held outside the lock, or the records would be re-run one after another however many
      // threads there are.
      Judge(*p, columns, prover);
      std::lock_guard lock(mutex_);
      // Counts entries finished, not claimed. With three entries and two threads, next_ can be 3
      // while left_ is still 2, and Wait must go on waiting. The lock also makes the written
      // results visible to the thread that waits.
      if (--left_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<Proof>* batch_ = nullptr;
  std::size_t next_ = 0, left_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// A proven entry either has its record re-run or has none, so proven is the sum of rerun and
// no_record. Typed entries with faults count only in entries_not_holding.
struct Tally {
  std::int64_t proven = 0, rerun = 0, no_record = 0, entries_not_holding = 0;
};

// Runs on the reading thread after Wait, so the tally needs no lock and the lines come in the
// batch's order, whichever thread finished first.
void Report(const std::vector<Proof>& batch, const EntryColumns& c, Tally& tally) {
  for (const Proof& p : batch) {
    tally.proven += NumberOf(p.row[c.verified]) != 0;
    tally.rerun += p.rerun;
    tally.no_record += p.no_record;
    if (p.faults.empty()) continue;
    ++tally.entries_not_holding;
    const std::string* name = TextOf(p.row[c.name]);
    std::printf("entry %lld \"%s\": %s\n", static_cast<long long>(NumberOf(p.row[c.id])),
                name ? ForTerminal(*name).c_str() : "", p.faults.c_str());
  }
  // Shows faults batch by batch even when the output goes to a pipe or a file, where it would
  // otherwise sit in the buffer during a long run.
  std::fflush(stdout);
}

// Prints the faults listed, then how many were left out, and returns the full number. With 10000
// in `first` and a total of 10003 it adds "... and 3 more" and returns 10003.
template <typename Fault, typename Line>
std::int64_t ListFaults(const Faults<Fault>& faults, const char* what, const Line& line) {
  for (const Fault& f : faults.first) line(f);
  if (faults.total > static_cast<std::int64_t>(faults.first.size())) {
    std::printf("... and %lld more %s\n", static_cast<long long>(faults.total - faults.first.size()), what);
  }
  return faults.total;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  const auto line = ReadCommandLine(args, {"--db", "--threads"});
  if (line && line->help) {
    std::fputs(kCheckUsage, stdout);
    return 0;
  }
  std::string fault = line ? "" : line.error();
  // hardware_concurrency may give 0 when the number is not known. At least one thread is needed,
  // or Wait would never see a batch finished.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::optional<BoardDatabase> db;
  if (fault.empty()) {
    if (!line->values.contains("--db")) {
      fault = "check needs --db URL";
    } else if (db = BoardDatabaseOf(line->values.find("--db")->second); !db) {
      fault = "a board's URL is sqlite:FILE or postgresql://...";
    }
  }
  if (fault.empty() && line->values.contains("--threads")) {
    const std::string& text = line->values.find("--threads")->second;
    unsigned n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character that is no digit, so the end is compared too: "8x"
    // is refused although 8 was read. "0" and "1025" fail the range.
    if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > 1024) {
      fault = "--threads wants a number from 1 to 1024, not '" + text + "'";
    }
    threads = n;
  }
  if (!fault.empty()) {
    std::fprintf(stderr, "potamop-ranking check: %s\n%s", fault.c_str(), kCheckUsage);
    return 2;
  }

  std::unique_ptr<SqlConnection> c;
  try {
    // SQLite by default creates a file that is missing, so a mistyped path is refused before any
    // connection is made.
    if (db->sqlite && !std::filesystem::exists(db->file)) throw StoreError(db->url + ": no such file");
    c = db->backend.connect();
    // Begun before the first read, so that the version, the counts, the ranks and the entries all
    // come from one state of the board, even while servers write to it.
    BeginSnapshot(*c, *db);
    const std::int64_t version = SchemaVersionOf(*c, *db);
    if (version != kSchemaVersion) {
      throw StoreError(ShownUrl(db->url) + (version == 0
                                                ? " holds no board"
                                                : " is a board of schema version " + std::to_string(version) +
                                                      ", this check's is " + std::to_string(kSchemaVersion)));
    }
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking check: %s\n", e.what());
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  Tally tally;
  std::int64_t entries = 0, counts_not_holding = 0, ranks_not_holding = 0;
  double proving_seconds = 0;
  try {
    {
      // Counts typed entries as well, unlike the tally, which sees only the rows picked for
      // judging. The block closes the query before the connection is used again.
      Query q(*c, "SELECT COUNT(*) FROM entries");
      if (q->Step()) entries = q->Int(0);
    }
    counts_not_holding = ListFaults(CountFaultsOnBoard(*c, kMostListed), "counts", [](const CountFault& f) {
      std::printf("count of level %lld, bucket %lld: the board keeps %lld, its entries give %lld\n",
                  static_cast<long long>(f.level), static_cast<long long>(f.bucket),
                  static_cast<long long>(f.kept), static_cast<long long>(f.counted));
    });
    ranks_not_holding = ListFaults(TieFaultsOnBoard(*c, kMostListed), "ranks", [](const TieFault& f) {
      std::printf("entry %lld: it stands %lld among its equal scores, the board keeps %lld\n",
                  static_cast<long long>(f.id), static_cast<long long>(f.counted),
                  static_cast<long long>(f.kept));
    });

    const EntryColumns columns = ColumnsOfEntries();
    const Prover prover = GameProver();
    const SqlDialect& d = db->backend.dialect;
    // Taken after the counts and ranks are checked, so the rate of re-running leaves their time
    // out; reading the rows is still in it.
    const auto proving = std::chrono::steady_clock::now();
    {
      Judges judges(threads, columns, prover);
      // Two buffers let one batch be read while the other is judged. With batches A and B, A is
      // started, B is read meanwhile, then A is waited for and reported before B is started.
      std::vector<Proof> judged, read;
      bool judging = false;
      // Typed entries that keep nothing of a game have nothing to judge and are not read. Those
      // that keep any of the four are, so that Judge can name them.
      ReadBoardRows(
          *c, EntriesTable(),
          std::string(
              "digest IS NOT NULL OR record IS NOT NULL OR frames IS NOT NULL OR rules IS NOT NULL OR ") +
              d.proven,
          [&](std::vector<BoardRow>& batch) {
            read.clear();
            for (BoardRow& row : batch) read.push_back(Proof{std::move(row), false, false, {}});
            if (judging) {
              judges.Wait();
              Report(judged, columns, tally);
            }
            // Only after Wait, as the workers hold pointers into `judged`. The swap also hands the
            // reported batch's storage back for the next one.
            judged.swap(read);
            judges.Start(judged);
            judging = true;
          });
      // The last batch is started in the callback but has no later call to report it. With no rows
      // read, nothing was started and there is nothing to wait for.
      if (judging) {
        judges.Wait();
        Report(judged, columns, tally);
      }
    }
    proving_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - proving).count();
    c->Exec("COMMIT");
  } catch (const StoreError& e) {
    // A database failing midway gives 2 and not 1: the board was not read to its end, so there is
    // no verdict on it.
    std::fprintf(stderr, "potamop-ranking check: %s\n", e.what());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Proven entries without a record do not count against the board; they show only in the summary.
  const bool holds = tally.entries_not_holding == 0 && counts_not_holding == 0 && ranks_not_holding == 0;
  std::printf("check: %lld entries, %lld proven: %lld re-run, %lld kept no record to re-run\n",
              static_cast<long long>(entries), static_cast<long long>(tally.proven),
              static_cast<long long>(tally.rerun), static_cast<long long>(tally.no_record));
  std::printf("check: not holding: %lld entries, %lld counts per score, %lld ranks among equals\n",
              static_cast<long long>(tally.entries_not_holding), static_cast<long long>(counts_not_holding),
              static_cast<long long>(ranks_not_holding));
  // The rate is per thread: 1200 records in 10 s on 4 threads are 30.0. With no time measured it
  // prints 0.0 instead of dividing by zero.
  std::printf(
      "check: %lld records re-run in %.2f s on %u thread%s, %.1f records a second a thread; %.2f s in all\n",
      static_cast<long long>(tally.rerun), proving_seconds, threads, threads == 1 ? "" : "s",
      proving_seconds > 0 ? static_cast<double>(tally.rerun) / proving_seconds / threads : 0.0, seconds);
  std::printf("check: %s\n", holds ? "the board holds" : "the board does not hold");
  return holds ? 0 : 1;
}

}  // namespace potamop::ranking
