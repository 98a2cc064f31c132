// The ranking's six pages, made on the server as plain HTML with their own
// style sheet (style.css); they need no JavaScript: the board (a kind's and
// a period's entries, 100 a page, with the two forms), each entry's own page
// (with its report form), each player's page, the names found by the search
// box, the moderation log, and a page of one message (a refusal). The viewer's script, where it is served,
// only adds to an entry's page. Each page is made in a file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/views/texts.h"

namespace potamop::ranking {

// What every page has: its language, the same page in the other language,
// and its other forms.
struct PageFrame {
  std::string base;  // the path the page lives under, without a trailing '/'
  Lang lang = Lang::kJapanese;
  std::string switch_href;      // the same page in the other language
  std::string json_href;        // its JSON form, "" for none
  std::string feed_href;        // the Atom feed of its new entries (a board's: of its kind), "" for none
  bool feed_typed = false;      // that feed's entries are typed scores
  std::string other_feed_href;  // the feed of the other kind, "" for none
};

// What the page shows besides the board.
struct PageView {
  PageFrame frame;
  std::vector<Entry> board;
  std::int64_t first_place = 1;   // the place of board[0]
  Kind kind = Kind::kProven;      // the board's kind
  int tab = 2;                    // the board's period: 0 today, 1 this week, 2 all time
  std::string period_hrefs[3];    // the tabs' links, in that order; empty: no tabs
  std::string kind_hrefs[2];      // the kinds' tabs: proven, typed
  std::string next_href;          // the next 100, "" for none
  std::string first_href;         // the first page, "" when this is it
  std::int64_t highlight_id = 0;  // the entry just added, 0 for none
  enum class Tone { kNone, kDone, kRefused } tone = Tone::kNone;
  std::string message;      // plain text in the page's language (escaped here)
  std::string typed_name;   // given back to the score form after a refusal
  std::string record_name;  // given back to the record form after a refusal
};

// One entry's page.
struct EntryView {
  PageFrame frame;
  std::string origin;  // "https://host[:port]" for the og: addresses, "" for paths alone
  EntryDetail entry;
  bool viewer = false;  // the viewer's files are served under {base}/viewer/
  // What the report form came to: thanks, or why not (plain text).
  PageView::Tone tone = PageView::Tone::kNone;
  std::string message;
  std::string report_reason;  // given back to the report form after a refusal
  std::string files_version;  // the viewer's files for good under {base}/viewer/VERSION/
};

// The game page.
struct PlayView {
  PageFrame frame;
  bool game = false;  // the game's files are served under {base}/viewer/VERSION/
  std::string files_version;
};

// Escapes text for HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);

// "2026-12-16T09:31:02Z" for a time in microseconds since 1970 UTC.
std::string IsoTime(std::int64_t micros);

// "2026-12-16 18:31 JST": the same instant in Japan time (UTC+9).
std::string JapanTime(std::int64_t micros);

// "1:01 (3712 フレーム)": a game's length at 60 frames a second.
std::string GameLength(std::int64_t frames, Lang lang);

// One name's page: its entries newest first and their sums.
struct PlayerView {
  PageFrame frame;
  std::string name;
  std::vector<Entry> entries;  // newest first
  std::int64_t count = 0;
  std::int64_t proven_count = 0;
  std::optional<std::int32_t> best_proven, best_typed;
  std::string next_href;  // the older entries, "" for none
};

// The names starting with a text, for the search box.
struct SearchView {
  PageFrame frame;
  std::string prefix;
  std::vector<std::string> names;
};

// The moderation log, a page of it: what the operator did, when and why;
// never who, and never a banned name.
struct ModerationView {
  PageFrame frame;
  std::vector<LoggedAction> actions;  // newest first
  std::string next_href;              // the older actions, "" for none
  std::string first_href;             // the first page, "" when this is it
};

std::string RenderPage(const PageView& view);
std::string RenderEntryPage(const EntryView& view);
std::string RenderPlayerPage(const PlayerView& view);
std::string RenderSearchPage(const SearchView& view);
std::string RenderModerationPage(const ModerationView& view);
std::string RenderPlayPage(const PlayView& view);
// The game page's web app manifest (JSON), in `lang`.
std::string PlayManifest(const std::string& base, Lang lang);
// A page of one message, with a link back to the board.
std::string RenderMessagePage(const PageFrame& frame, const std::string& message);

// Percent-escapes text for a path segment or a query value.
std::string EscapeUrl(std::string_view text);

// The address of a name's page in `lang`: {base}/players/NAME, or for a name
// a browser would read as "." or ".." there, {base}/players?name=NAME.
std::string PlayerHref(const std::string& base, std::string_view name, Lang lang);

// The pages' style sheet (style.css, built in): the game's night blue,
// amber and its red and aqua.
std::string_view StyleSheet();

}  // namespace potamop::ranking
