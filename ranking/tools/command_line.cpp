/*
 * Turns a command's arguments into a map from option name to value, stopping at the first fault,
 * so the commands themselves check only which options they need and what the values mean.
 */
#include "ranking/tools/command_line.h"

#include <algorithm>
#include <optional>

namespace potamop::ranking {

base::Result<CommandLine> ReadCommandLine(const std::vector<std::string>& args,
                                          std::initializer_list<std::string_view> names) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits at the first "=" alone, so a value may contain others: "--db=a?b=c" gives "a?b=c".
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if ((name == "--help" || name == "-h") && !value) {
      line.help = true;
      continue;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      return base::Fail(name.starts_with("-") ? "unknown option " + name
                                              : "unexpected argument '" + name + "'");
    }
    if (!value) {
      if (i + 1 == args.size()) return base::Fail(name + " needs a value");
      // The next argument is taken whatever it looks like: "--db --threads" makes "--threads" the
      // value.
      value = args[++i];
    }
    if (value->empty()) return base::Fail(name + " needs a value");
    if (!line.values.emplace(name, *value).second) return base::Fail(name + " is given twice");
  }
  return line;
}

}  // namespace potamop::ranking
