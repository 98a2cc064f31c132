// What the server counts for its operator, read over --metrics in the
// Prometheus text format. Every part of the server counts here what it
// alone sees (the transport its connections, the storage its commits and
// failures, the submissions their outcomes and proofs, the routes their
// requests and refusals) without knowing how it is written out; the text is
// made in metrics.cpp alone.
//
// Every label value is one of a few fixed words given by the code (a route's
// name, a refusal's row, a kind): nothing a client sends, no name and no
// address ever becomes a label, so the number of series is bounded.
// Everything here is safe from any thread and cheap enough for every request.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace potamop::ranking::metrics {

// Answers by route (the route table's name, "none" for an address no route
// has) and HTTP status; handled requests also by how long they took from
// arriving whole to their answer handed back.
void CountRequest(std::string_view route, int status);
void ObserveRequest(std::string_view route, std::chrono::steady_clock::duration took);

enum class SubmissionKind { kTyped, kRecord };
// A submission's outcome: "entered", or the name of the refusal's row.
void CountSubmission(SubmissionKind kind, std::string_view outcome);
// A refusal answered, by the name of its row; `times` 0 only makes the
// series known (at 0) before the first one.
void CountRefusal(std::string_view row, double times = 1);

// One record's re-run.
void ObserveProof(std::chrono::steady_clock::duration took);

enum class Cache { kStills, kUnpacked };
// A request for a kept answer: found kept, or to be made.
void CountCacheLookup(Cache cache, bool hit);

enum class Transaction { kEntries, kCounts };
// Submissions entered (or counted) together in one commit.
void ObserveCommitBatch(Transaction transaction, std::size_t size);

enum class DatabaseOperation { kConnect, kRead, kWrite };
// A connection that could not be opened, or one a statement failed on.
void CountDatabaseError(DatabaseOperation operation);

// A moderation action this server carried out or saw: "hide", "unhide",
// "ban" or "unban" (anything else counts as "other").
void CountModeration(std::string_view action);
// A visitor's report of an entry, as the report form took it.
void CountReport();

// What is so at the moment of a scrape, asked of the server's parts then.
struct Now {
  std::size_t proofs_waiting = 0;
  std::size_t proofs_capacity = 0;
  std::size_t proofs_running = 0;
  std::size_t stills_waiting = 0;
  std::size_t stills_capacity = 0;
  std::size_t stills_entries = 0, stills_bytes = 0;      // kept stills
  std::size_t unpacked_entries = 0, unpacked_bytes = 0;  // kept unpacked records
  std::size_t open_connections = 0;
  std::size_t refused_connections = 0;  // since the start, at the caps
};

// Everything counted so far and `now`, in the Prometheus text format 0.0.4.
std::string Scrape(const Now& now);
inline constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace potamop::ranking::metrics
