// What the routes share: the server's settings, the board and the parts
// that answer for it, and the shape of a handler: a request comes in with
// its query read and, for an address of a family (…/games/ID,
// …/players/NAME, …/viewer/FILE), the rest of its path; the handler answers
// at once, or says how its refusals look and how to serve it. The route
// table (server.h) counts the page view, runs the serving and turns a
// failure of the board into the refusal, for every route alike.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ranking/board/store.h"
#include "ranking/http/transport.h"
#include "ranking/routes/answers.h"
#include "ranking/submissions/kept.h"
#include "ranking/submissions/stills.h"
#include "ranking/submissions/submissions.h"

namespace potamop::ranking {

// How long SIGTERM waits for answers being made before it drops them.
inline constexpr std::chrono::milliseconds kStopGrace{8000};
// A board page's rows, and the most of anything one page or feed lists.
inline constexpr std::int64_t kRowsOnAPage = 100;

struct ServerConfig {
  std::string base = "/ranking";  // no trailing '/'; "" for the root
  // Where the pages are seen from ("https://host[:port]"), for the absolute
  // addresses of an entry's og: tags; "" gives them as paths alone.
  std::string origin;
  // Requests that read or write the board at once. The store enters every
  // submission waiting in one commit, so a thread each for many clients
  // lets them share it.
  std::size_t store_threads = 32;
  std::size_t proof_workers = 0;  // re-runs at once; 0: one a core
  std::size_t proofs_waiting = 16;
  std::chrono::milliseconds stop_grace = kStopGrace;
  TransportLimits limits;
  StillsLimits stills;
  // Opens the game's typeface for the stills' texts.
  Stills::MakeCanvas make_canvas = MakeFontCanvas;
};

struct Site {
  const ServerConfig& config;
  Store& store;
  Submissions& submissions;
  Stills& stills;
  KeptBytes& unpacked;  // records unpacked for the viewer, gzipped
};

// One request as its handler has it.
struct Asked {
  HttpRequest req;
  HttpHeaders query;  // the query's fields, decoded, in order
  std::string rest;   // a family's address: the path after its prefix, decoded
};

// Calls back once with the answer, from any thread.
using Respond = HttpTransport::Respond;

// What a handler makes of a request before the board is read: the answer
// already (a file, or a refusal of the address or the query), or how to
// serve it and how its later refusals look.
struct Plan {
  std::optional<HttpResponse> answer;
  RefusalForm refusals;
  // Reads the board and answers; may throw StoreError before it answers.
  std::function<void(const Respond&)> serve;

  static Plan Now(HttpResponse answer) { return Plan{std::move(answer), {}, {}}; }
};

// Runs `work`, which answers through `respond`; a failure of the board
// before it answered becomes the refusal kStoreDown in `form`. The route
// table runs every handler through it; work that goes on later on another
// thread (a proof's answer) runs through it again there.
void Guard(const Site& site, const HttpRequest& req, const RefusalForm& form, const Respond& respond,
           const std::function<void()>& work);

// The handlers, one an endpoint or a family of addresses.
Plan Health(Site& site, Asked& asked);
Plan Style(Site& site, Asked& asked);
Plan Favicon(Site& site, Asked& asked);
Plan Viewer(Site& site, Asked& asked);         // {base}/viewer/FILE
Plan Play(Site& site, Asked& asked);           // {base}/play
Plan Manifest(Site& site, Asked& asked);       // {base}/play.webmanifest
Plan Icon(Site& site, Asked& asked);           // {base}/icons/potamop-N.png
Plan Board(Site& site, Asked& asked);          // {base}/
Plan Feed(Site& site, Asked& asked);           // {base}/feed.atom
Plan TopApi(Site& site, Asked& asked);         // {base}/api/top
Plan Game(Site& site, Asked& asked);           // {base}/games/ID[.pmr|.png|.unpacked]
Plan ReportForm(Site& site, Asked& asked);     // POST {base}/games/ID/report
Plan ModerationLog(Site& site, Asked& asked);  // {base}/moderation
Plan Player(Site& site, Asked& asked);         // {base}/players/NAME
Plan Players(Site& site, Asked& asked);        // {base}/players?prefix=
Plan ScoresApi(Site& site, Asked& asked);
Plan RecordsApi(Site& site, Asked& asked);
Plan ScoreForm(Site& site, Asked& asked);
Plan RecordForm(Site& site, Asked& asked);

// The board's page with what a form came to (or nullptr for the board's own
// request) and the names given back to the forms after a refusal; its JSON
// form when `as_json`. May throw StoreError.
HttpResponse BoardAnswer(const Site& site, const Asked& asked, Lang lang, bool as_json,
                         const Outcome* outcome, const std::string* typed_name,
                         const std::string* record_name);

}  // namespace potamop::ranking
