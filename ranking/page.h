// The ranking's pages: the board of the best 100 with the two forms, and
// each entry's own page, made on the server as plain HTML with their own
// style sheet; they need no JavaScript. The viewer's script, where it is
// served, only adds to an entry's page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/store.h"

namespace potamop::ranking {

// What the page shows besides the board.
struct PageView {
  std::string base;  // the path the page lives under, without a trailing '/'
  std::vector<Entry> board;
  std::int64_t highlight_id = 0;  // the entry just added, 0 for none
  enum class Tone { kNone, kDone, kRefused } tone = Tone::kNone;
  std::string message;      // Japanese, plain text (escaped here)
  std::string typed_name;   // given back to the score form after a refusal
  std::string record_name;  // given back to the record form after a refusal
};

// One entry's page.
struct EntryView {
  std::string base;    // as PageView's
  std::string origin;  // "https://host[:port]" for the og: addresses, "" for paths alone
  EntryDetail entry;
  bool viewer = false;  // the viewer's files are served under {base}/viewer/
};

// Escapes text for HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);

// "2026-12-16T09:31:02Z" for a time in microseconds since 1970 UTC.
std::string IsoTime(std::int64_t micros);

// "2026年12月16日 18:31:02 JST": the same instant in Japan time (UTC+9).
std::string JapanTime(std::int64_t micros);

// "1:01 (3712 フレーム)": a game's length at 60 frames a second.
std::string GameLength(std::int64_t frames);

std::string RenderPage(const PageView& view);
std::string RenderEntryPage(const EntryView& view);
// A page of one message, with a link back to the board.
std::string RenderMessagePage(const std::string& base, const std::string& message);

// The page's style sheet: the game's night blue, amber and its red and aqua.
std::string_view StyleSheet();

}  // namespace potamop::ranking
