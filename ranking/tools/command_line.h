// The operator's commands' own options: --name VALUE or --name=VALUE, each
// at most once, and --help.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace potamop::ranking {

struct CommandLine {
  std::map<std::string, std::string, std::less<>> values;  // by name, "--from"
  bool help = false;
};

// Reads `args` for the options `names`; the first fault, in one line.
base::Result<CommandLine> ReadCommandLine(const std::vector<std::string>& args,
                                          std::initializer_list<std::string_view> names);

}  // namespace potamop::ranking
