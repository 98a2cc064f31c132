// The counts kept with prometheus-cpp's core library (its registry, families
// and text serializer; not its HTTP exposer: the server answers scrapes on a
// listener of its own, with the public one's bounds).
#include "ranking/metrics/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace potamop::ranking::metrics {

namespace {

using prometheus::Counter;
using prometheus::Family;
using prometheus::Histogram;
using prometheus::Labels;

constexpr const char* kPrefix = "potamop_ranking_";

// Puts the shared prefix in front of a family's short name: "build_info" becomes
// "potamop_ranking_build_info". Registered families and those built by hand in Scrape both go
// through it, so a changed prefix renames every exported series.
std::string Named(const char* name) { return std::string(kPrefix) + name; }

// Seconds from a fraction of a millisecond (a page from the board's memory)
// to half a minute (a record waiting for its proof, a slow client's upload).
const Histogram::BucketBoundaries kRequestSeconds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                     0.25,   0.5,   1,      2.5,   5,    10,    30};
// A five-minute game re-runs in a few milliseconds; the longest in seconds.
const Histogram::BucketBoundaries kProofSeconds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                   0.25,  0.5,    1,     2.5,  5,     10};
// Up to the most one commit takes (256).
const Histogram::BucketBoundaries kBatchSizes = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// Converts the clock's ticks to fractional seconds, the unit of the bucket bounds: 3 ms becomes
// 0.003, which for a request lands in the 0.005 bucket.
double Seconds(std::chrono::steady_clock::duration took) {
  return std::chrono::duration<double>(took).count();
}

// The series of one family by their label values, each made once: asking
// prometheus-cpp's family again would build the series anew each time to
// find it is there already. A histogram's series take `buckets`.
template <typename T>
class Series {
 public:
  // Keeps a reference to the family and the bare pointer to the buckets, so both must outlive this
  // object. A histogram's series needs `buckets` non-null, because Of() dereferences it.
  Series(Family<T>& family, std::vector<std::string> label_names,
         const Histogram::BucketBoundaries* buckets = nullptr)
      : family_(family), names_(std::move(label_names)), buckets_(buckets) {}

  // Finds or makes the series for these label values. They must come in the order of the label
  // names and be no fewer, since the loop below indexes them by name. The reference stays usable
  // after the lock is released: the family owns the series and nothing here removes one, so
  // callers count outside the lock.
  T& Of(const std::vector<std::string_view>& values) {
    std::string key;
    for (const std::string_view v : values) {
      key += v;
      // The zero byte ends each value so that neighbours cannot run together: {"ab", "c"} and
      // {"a", "bc"} would otherwise both give the key "abc". This holds as long as no value
      // contains a zero byte itself.
      key += '\0';
    }
    // Held over both the lookup and the insertion, so two threads asking for the same new labels
    // cannot both miss and add. The key is built beforehand to keep the locked part short.
    std::lock_guard lock(mutex_);
    const auto found = made_.find(key);
    if (found != made_.end()) return *found->second;
    Labels labels;
    for (std::size_t i = 0; i < names_.size(); ++i) labels.emplace(names_[i], std::string(values[i]));
    T* series = nullptr;
    // Add() hands its extra arguments to the metric's constructor. A histogram needs its bounds
    // and a counter takes none, so the choice has to be made at compile time for both kinds to
    // build.
    if constexpr (std::is_same_v<T, Histogram>) {
      series = &family_.Add(labels, *buckets_);
    } else {
      series = &family_.Add(labels);
    }
    made_.emplace(std::move(key), series);
    return *series;
  }

 private:
  Family<T>& family_;
  const std::vector<std::string> names_;
  const Histogram::BucketBoundaries* const buckets_;
  std::mutex mutex_;
  // Joined label values to the series made for them. The pointers are borrowed from `family_`,
  // which owns the series.
  std::map<std::string, T*, std::less<>> made_;
};

// Registers a family under its prefixed name. The registry owns the result, so the reference is
// good for as long as the registry lives.
template <typename T>
Family<T>& Build(prometheus::detail::Builder<T> builder, prometheus::Registry& registry, const char* name,
                 const char* help) {
  return builder.Name(Named(name)).Help(help).Register(registry);
}

// Serves twice: Counts makes a series at 0 for each of these, and CountModeration() gives only
// these a label of their own. A new action must be added here, or it is counted as "other".
constexpr std::array kModerationActions = {"hide", "unhide", "ban", "unban"};

// This and the next two functions give every value but the first the second name, so a further
// enumerator needs a case of its own here.
std::string_view KindName(SubmissionKind kind) { return kind == SubmissionKind::kTyped ? "typed" : "record"; }
std::string_view CacheName(Cache cache) { return cache == Cache::kStills ? "stills" : "unpacked"; }
std::string_view TransactionName(Transaction t) { return t == Transaction::kEntries ? "entries" : "counts"; }
std::string_view OperationName(DatabaseOperation op) {
  switch (op) {
    case DatabaseOperation::kConnect:
      return "connect";
    case DatabaseOperation::kRead:
      return "read";
    case DatabaseOperation::kWrite:
      // Leaves for the return after the switch, so the function returns a name on every path. With
      // no default label, a compiler can still warn about an enumerator that is not listed.
      break;
  }
  return "write";
}

// Holds the registry and every series counted into it. Members are initialised in the order
// declared, so `registry` has to stay ahead of the families that register in it. The constructor's
// body runs after all of them, which is why it can already ask for series.
struct Counts {
  Counts() {
    auto& build_info = Build(prometheus::BuildGauge(), registry, "build_info",
                             "Always 1; its label is the version of this server");
    // The version travels as a label because a gauge's value can only be a number.
    build_info.Add({{"version", POTAMOP_VERSION}}).Set(1);
    // The few series that are known before they happen are there at 0 from
    // the start, so that a rate over them is never missing.
    for (const auto kind : {SubmissionKind::kTyped, SubmissionKind::kRecord})
      submissions.Of({KindName(kind), "entered"});
    for (const auto cache : {Cache::kStills, Cache::kUnpacked}) {
      cache_hits.Of({CacheName(cache)});
      cache_misses.Of({CacheName(cache)});
    }
    for (const auto t : {Transaction::kEntries, Transaction::kCounts}) batches.Of({TransactionName(t)});
    for (const auto op : {DatabaseOperation::kConnect, DatabaseOperation::kRead, DatabaseOperation::kWrite})
      database_errors.Of({OperationName(op)});
    // "other" is not made here, so that series appears only once an unlisted action is counted.
    for (const char* action : kModerationActions) moderation.Of({action});
  }

  prometheus::Registry registry;
  Series<Counter> requests{Build(prometheus::BuildCounter(), registry, "requests_total",
                                 "Requests answered, by route and HTTP status"),
                           {"route", "status"}};
  Series<Histogram> durations{
      Build(prometheus::BuildHistogram(), registry, "request_duration_seconds",
            "Time from a request read whole to its answer handed to the transport, by route"),
      {"route"},
      &kRequestSeconds};
  Series<Counter> submissions{
      Build(prometheus::BuildCounter(), registry, "submissions_total",
            "Submissions by kind (typed, record) and outcome (entered, or the refusal)"),
      {"kind", "outcome"}};
  Series<Counter> refusals{
      Build(prometheus::BuildCounter(), registry, "refusals_total", "Refusals answered, by row of the table"),
      {"refusal"}};
  // Has no labels, so its single series is made once and kept as a plain reference; observing a
  // proof needs no key and no map lookup.
  Histogram& proofs =
      Build(prometheus::BuildHistogram(), registry, "proof_duration_seconds", "Time one record's re-run took")
          .Add({}, kProofSeconds);
  Series<Counter> cache_hits{Build(prometheus::BuildCounter(), registry, "cache_hits_total",
                                   "Answers found kept (stills, unpacked records)"),
                             {"cache"}};
  Series<Counter> cache_misses{Build(prometheus::BuildCounter(), registry, "cache_misses_total",
                                     "Answers asked for that were not kept and had to be made"),
                               {"cache"}};
  Series<Histogram> batches{
      Build(prometheus::BuildHistogram(), registry, "commit_batch_submissions",
            "Submissions entered (entries) or counted against their client (counts) in one commit"),
      {"transaction"},
      &kBatchSizes};
  Series<Counter> database_errors{
      Build(prometheus::BuildCounter(), registry, "database_errors_total",
            "Connections to the database that could not be opened, or that a statement failed on"),
      {"operation"}};
  Series<Counter> moderation{Build(prometheus::BuildCounter(), registry, "moderation_actions_total",
                                   "Moderation actions this server carried out, by action"),
                             {"action"}};
  Counter& reports =
      Build(prometheus::BuildCounter(), registry, "reports_total", "Reports of entries taken from visitors")
          .Add({});
};

// The counts are built on the first call. The language lets only one thread initialise a local
// static while others wait, so simultaneous first calls still share one registry.
Counts& Get() {
  // Never destroyed: a thread still counting while the program ends finds
  // it there.
  static Counts* const counts = new Counts;
  return *counts;
}

// Builds a one-sample family by hand, outside the registry. The value is read by the caller for
// each scrape, so there is no stored gauge to keep up to date.
prometheus::MetricFamily Gauge(const char* name, const char* help, double value) {
  prometheus::ClientMetric metric;
  metric.gauge.value = value;
  return prometheus::MetricFamily{Named(name), help, prometheus::MetricType::Gauge, {metric}};
}

prometheus::MetricFamily CacheGauge(const char* name, const char* help, double stills, double unpacked) {
  prometheus::MetricFamily family{Named(name), help, prometheus::MetricType::Gauge, {}};
  for (const auto& [cache, value] : {std::pair{"stills", stills}, std::pair{"unpacked", unpacked}}) {
    prometheus::ClientMetric metric;
    // The same label name and values as the hit and miss counters use, so a cache's size can be
    // matched with its hit rate.
    metric.label.push_back({"cache", cache});
    metric.gauge.value = value;
    family.metric.push_back(metric);
  }
  return family;
}

}  // namespace

// Each new pair of route and status makes a series that is kept until the process ends. Callers
// should therefore pass a route from a fixed set, not the path a client sent.
void CountRequest(std::string_view route, int status) {
  const std::string code = std::to_string(status);
  Get().requests.Of({route, code}).Increment();
}

void ObserveRequest(std::string_view route, std::chrono::steady_clock::duration took) {
  Get().durations.Of({route}).Observe(Seconds(took));
}

void CountSubmission(SubmissionKind kind, std::string_view outcome) {
  Get().submissions.Of({KindName(kind), outcome}).Increment();
}

// Adds `times` in one step, so several refusals of one row cost a single lookup.
void CountRefusal(std::string_view row, double times) { Get().refusals.Of({row}).Increment(times); }

void ObserveProof(std::chrono::steady_clock::duration took) { Get().proofs.Observe(Seconds(took)); }

// Each lookup goes into exactly one of the two families under the same label, so hits plus misses
// is the number of lookups.
void CountCacheLookup(Cache cache, bool hit) {
  (hit ? Get().cache_hits : Get().cache_misses).Of({CacheName(cache)}).Increment();
}

// Bucket bounds are inclusive: a commit of 3 falls in the bucket up to 4, and one of 256 still
// fits the last bound.
void ObserveCommitBatch(Transaction transaction, std::size_t size) {
  Get().batches.Of({TransactionName(transaction)}).Observe(static_cast<double>(size));
}

void CountDatabaseError(DatabaseOperation operation) {
  Get().database_errors.Of({OperationName(operation)}).Increment();
}

// Compares by content and folds any unlisted action into "other", so the label can take five
// values at most whatever text is passed.
void CountModeration(std::string_view action) {
  for (const char* known : kModerationActions) {
    if (action == known) return Get().moderation.Of({action}).Increment();
  }
  Get().moderation.Of({"other"}).Increment();
}

void CountReport() { Get().reports.Increment(); }

// Takes a snapshot of the registry, appends the values in `now` as further families, and turns the
// whole list into Prometheus text. Nothing from `now` is stored, so each scrape shows just what
// its caller passed.
std::string Scrape(const Now& now) {
  std::vector<prometheus::MetricFamily> families = Get().registry.Collect();
  const auto n = [](std::size_t value) { return static_cast<double>(value); };
  families.push_back(
      Gauge("proof_queue_waiting", "Records waiting for a proof worker", n(now.proofs_waiting)));
  families.push_back(
      Gauge("proof_queue_capacity", "Records that may wait; more are refused (503)", n(now.proofs_capacity)));
  families.push_back(Gauge("proofs_running", "Records being re-run now", n(now.proofs_running)));
  families.push_back(
      Gauge("stills_queue_waiting", "Game-over stills waiting to be drawn", n(now.stills_waiting)));
  families.push_back(
      Gauge("stills_queue_capacity", "Stills that may wait; more are refused (503)", n(now.stills_capacity)));
  families.push_back(CacheGauge("cache_entries", "Answers kept (stills, unpacked records)",
                                n(now.stills_entries), n(now.unpacked_entries)));
  families.push_back(
      CacheGauge("cache_bytes", "Bytes of the answers kept", n(now.stills_bytes), n(now.unpacked_bytes)));
  families.push_back(
      Gauge("open_connections", "Connections open on the public listener", n(now.open_connections)));
  // The number arrives as a running total, so it is set directly as a counter's value. Adding it
  // to a registered counter would count connections again at each scrape: totals of 5 and then 7
  // would show 12.
  prometheus::ClientMetric refused;
  refused.counter.value = n(now.refused_connections);
  families.push_back(prometheus::MetricFamily{
      Named("connections_refused_total"),
      "Connections the public listener closed at once: too many from one address, or in all",
      prometheus::MetricType::Counter,
      {refused}});
  return prometheus::TextSerializer().Serialize(families);
}

}  // namespace potamop::ranking::metrics
