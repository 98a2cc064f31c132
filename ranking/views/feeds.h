// The board's Atom feeds: the newest entries of a kind's board (proven
// entries, or typed scores), for a feed reader to follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ranking/board/store.h"
#include "ranking/views/texts.h"

namespace potamop::ranking {

struct FeedView {
  std::string base;    // the path the pages live under
  std::string origin;  // "https://host[:port]", "" for paths alone
  Lang lang = Lang::kJapanese;
  Kind kind = Kind::kProven;
  std::string self_href;       // this feed's own address (a path)
  std::string alternate_href;  // the page it follows (a path)
  std::string key;             // what tells this feed from the others ("proven-all", "typed-week", …)
  std::vector<Entry> entries;  // newest first
};

std::string RenderAtom(const FeedView& view);

}  // namespace potamop::ranking
