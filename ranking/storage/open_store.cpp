/*
 * Chooses the database by the URL's prefix, matched case-sensitively, and throws StoreError for
 * any other.
 */
#include "ranking/storage/open_store.h"

namespace potamop::ranking {

std::unique_ptr<Store> OpenStore(std::string_view url) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (url.starts_with(kSqlite)) {
    const std::string file(url.substr(kSqlite.size()));
    if (file.empty()) throw StoreError("sqlite: needs a file name (sqlite:FILE)");
    return OpenSqliteStore(file);
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return OpenPostgresStore(std::string(url));
  }
  throw StoreError("unknown database URL (use sqlite:FILE or postgresql://...)");
}

}  // namespace potamop::ranking
