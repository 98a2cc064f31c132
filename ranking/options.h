// potamop-ranking's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace potamop::ranking {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::string db = "sqlite:ranking.db";
  std::string base = "/ranking";  // "" for the root; never ends in '/'
  std::string origin;             // "scheme://host[:port]", or "" for none
  bool help = false;
};

// Reads the arguments after the program's name; on a bad one, why in one
// line.
base::Result<Options> ParseOptions(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: potamop-ranking [--listen HOST:PORT] [--db sqlite:FILE|postgresql://...] [--base PATH]\n"
    "                       [--origin URL]\n"
    "  --listen HOST:PORT  where to answer (default 127.0.0.1:8080; port 0: any free port)\n"
    "  --db URL            the board: sqlite:FILE (default sqlite:ranking.db) or postgresql://...\n"
    "  --base PATH         the path the pages live under (default /ranking; / for the root)\n"
    "  --origin URL        where players reach the server, as http(s)://HOST[:PORT], so that\n"
    "                      links shared from an entry's page (og:url, og:image) are whole\n"
    "       potamop-ranking copy --from URL --to URL   (a board copied whole: copy --help)\n"
    "       potamop-ranking check --db URL             (a board re-proved: check --help)\n";

}  // namespace potamop::ranking
