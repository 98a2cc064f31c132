// The ranking page: the board of the best 100 and the two forms, made on the
// server as plain HTML with its own style sheet; it needs no JavaScript.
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

// Escapes text for HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);

// "2026-12-16T09:31:02Z" for a time in microseconds since 1970 UTC.
std::string IsoTime(std::int64_t micros);

std::string RenderPage(const PageView& view);

// The page's style sheet: the game's night blue, amber and its red and aqua.
std::string_view StyleSheet();

}  // namespace potamop::ranking
