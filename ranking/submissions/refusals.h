// Every answer the ranking gives when it does not take a submission or a
// request: one row each, with its HTTP status and its English (the JSON
// "error") and Japanese (the page's message) texts.
#pragma once

#include <string>
#include <string_view>

namespace potamop::ranking {

enum class Refusal {
  kFieldsMissing,   // name, score or pass missing
  kFieldRepeated,   // a form field sent twice
  kNameMissing,     // a record without a name
  kBadName,         // not 1..20 characters of text
  kBadScore,        // not a decimal 0..2147483647
  kBadPass,         // not a decimal integer
  kPassMismatch,    // not the check number of the score
  kNotJsonObject,   // a JSON body that is no object
  kNotFormOrJson,   // a typed score in another body
  kNoRecord,        // the page's record form without a file
  kRecordTooLarge,  // a record over 1 MiB
  kUnreadable,      // not a readable game record (detail: why)
  kDisagrees,       // the re-run parts from the record (detail: why, at a frame)
  kSentBefore,      // the same game is on the board already
  kCopiedGame,      // another game's track, a few pixels off (detail: that entry's id)
  kTooManySubmissions,
  kTooManyViews,
  kProofsBusy,  // the proof queue is full
  kStillsBusy,  // the game-over stills' queue is full
  kNoTypeface,  // stills cannot be drawn: the game's typeface is missing
  kStoreDown,   // the database cannot be reached
  kBadLimit,    // /api/top?limit= out of range
  kNotFound,
  kMethodNotAllowed,
  kBadRequest,  // malformed HTTP
  kHeadersTooLarge,
  kBodyTooLarge,
  kTimedOut,  // the request did not come whole in time
  kShuttingDown,
  kOutOfMemory,  // the server could not hold what the request needed
  kServerFault,  // anything else that went wrong inside the server
  kBadQuery,     // a page's ?lang=, ?period=, ?after=, ?format= or the like not understood
};

struct RefusalRow {
  int status;
  std::string_view english;
  std::string_view japanese;
};

const RefusalRow& RowOf(Refusal refusal);

// The texts with their detail: for kUnreadable the reader's reason, for
// kDisagrees the frame and the reason, for kCopiedGame the entry copied;
// other rows take none.
std::string EnglishText(Refusal refusal, std::string_view detail = {}, long long frame = 0);
std::string JapaneseText(Refusal refusal, std::string_view detail = {}, long long frame = 0);

// Seconds a client is asked to wait (Retry-After) after kProofsBusy,
// kStillsBusy, kNoTypeface, kTooManySubmissions, kTooManyViews, kStoreDown,
// kShuttingDown or kOutOfMemory; 0 for the rest.
int RetryAfter(Refusal refusal);

}  // namespace potamop::ranking
