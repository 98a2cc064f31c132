// potamop-ranking's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace potamop::ranking {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::string db = "sqlite:ranking.db";
  std::string base = "/ranking";  // "" for the root; never ends in '/'
  bool help = false;
};

// Reads the arguments after the program's name; on a bad one, `error` says
// why in one line and the result is empty.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

inline constexpr const char* kUsage =
    "usage: potamop-ranking [--listen HOST:PORT] [--db sqlite:FILE|postgresql://...] [--base PATH]\n";

}  // namespace potamop::ranking
