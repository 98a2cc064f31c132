// The links a page carries (the same page with one parameter changed, in
// the other language, as JSON, its feeds), and the tags that let a client
// keep a page it already holds (ETag and 304).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ranking/board/kinds.h"
#include "ranking/board/periods.h"
#include "ranking/http/transport.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

// `path` with the query, `key` set to `value` (or taken out for ""), the
// other parameters kept in their order.
std::string WithParam(const std::string& path, const HttpHeaders& query, std::string_view key,
                      std::string_view value);

// A page, its JSON or its feed as it goes out: told apart by language, with
// a tag of its body; a client that holds the same body already gets 304.
HttpResponse Tagged(const HttpRequest& req, HttpResponse res);

// What every page under `base` has, for the page at `path` with its query:
// the same page in the other language, its JSON form and its feeds (a
// board's are its period's, its own kind's first; other pages announce all
// time's, the proven entries' first).
PageFrame Frame(const std::string& base, const std::string& path, const HttpHeaders& query, Lang lang,
                std::optional<Period> feed_period = std::nullopt, Kind feed_kind = Kind::kProven);

// The frame of a page that is no page's own (a refusal): the other
// language's link leads to the board.
PageFrame PlainFrame(const std::string& base, Lang lang);

}  // namespace potamop::ranking
