// The JSON forms of the pages and of the API's lists, keys in the order they
// are documented: the board of a kind and a period, the best entries, one
// entry, a player's entries, the moderation log, the names found, and an
// error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/board/store.h"

namespace potamop::ranking {

// {"kind":…,"period":…,"entries":[…],"next":…} for a page of a board.
std::string BoardJson(Kind kind, Period period, const BoardPage& page);
// {"entries":[…]}: entries already placed (a period's board) …
std::string EntriesJson(const std::vector<PlacedEntry>& entries);
// … or the best of all time, placed 1, 2, 3, … in turn.
std::string TopJson(const std::vector<Entry>& entries);
// One entry's page: what the board knows of it.
std::string EntryDetailJson(const EntryDetail& entry);
// One name's page: its sums and one page of its entries.
std::string PlayerJson(const std::string& name, const PlayerStats& stats, const PlayerPage& page);
// {"actions":[{"at":…,"action":…,"entry":…,"reason":…},…],"next":…}: a
// page of the moderation log, as its page shows it (no operator; a name's
// action without the name).
std::string ModerationJson(const ModerationPage& page);
// {"names":[…]}.
std::string NamesJson(const std::vector<std::string>& names);
// {"error":"…"}.
std::string ErrorJson(std::string_view text);

}  // namespace potamop::ranking
