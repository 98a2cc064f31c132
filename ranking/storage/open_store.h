// The board's two databases behind the store's interface, opened by URL.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ranking/board/store.h"

namespace potamop::ranking {

// Opens `sqlite:FILE` (created when missing) or a `postgresql://` (or
// `postgres://`) URL, and creates or migrates the schema. Throws StoreError
// with one line saying why.
std::unique_ptr<Store> OpenStore(std::string_view url);

// The backends, for OpenStore.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url);

// The schema version this server writes; a newer database is refused.
// Version 2 added the per-score counts and each entry's rank among equals,
// version 3 the recent submissions that the per-client limit counts,
// version 4 the bytes of each proven entry's record, version 5 the indexes
// of the boards by period, the players and the feeds, version 6 the key
// that signs the board's links, version 7 each proven entry's hash of its
// record as sent and the generator its game started from, and its digest
// taken again over what play reads.
inline constexpr int kSchemaVersion = 7;

}  // namespace potamop::ranking
