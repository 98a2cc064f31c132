// Where the next page of a list starts, as a cursor and as the token an
// address carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potamop::ranking {

// Where the next page of a board or of a player's entries starts: just after
// the last entry shown (its score, time and id), with the count of entries
// on the pages before it. It names an entry, not a position, so entries that
// arrive between two pages neither push one onto both pages nor hide one.
struct PageCursor {
  std::int32_t score = 0;  // boards only
  std::int64_t submitted_us = 0;
  std::int64_t id = 0;
  std::int64_t offset = 0;  // boards only: entries on the pages before, as the board counted them then
};

// A cursor as a short token for an address ("after=..."), and back; nullopt
// for a token this server did not make.
std::string EncodeCursor(const PageCursor& cursor);
std::optional<PageCursor> DecodeCursor(std::string_view token);

}  // namespace potamop::ranking
