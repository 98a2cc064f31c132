// potamop-ranking copy: the command line around CopyBoard.
#include <cstdio>

#include "ranking/storage/board_copy.h"
#include "ranking/tools/command_line.h"
#include "ranking/tools/commands.h"

namespace potamop::ranking {

// Checks the whole command line before CopyBoard is called, and turns its outcome into the exit
// status. Help is answered first, so it needs neither URL.
int RunCopy(const std::vector<std::string>& args) {
  const auto line = ReadCommandLine(args, {"--from", "--to"});
  if (line && line->help) {
    std::fputs(kCopyUsage, stdout);
    return 0;
  }
  std::string fault = line ? "" : line.error();
  // Looked at only if the arguments could be read, so that the reader's own fault is the one
  // shown.
  if (line && (!line->values.contains("--from") || !line->values.contains("--to"))) {
    fault = "copy needs --from URL and --to URL";
  }
  std::optional<BoardDatabase> from, to;
  if (fault.empty()) {
    from = BoardDatabaseOf(line->values.find("--from")->second);
    to = BoardDatabaseOf(line->values.find("--to")->second);
    if (!from || !to) fault = "a board's URL is sqlite:FILE or postgresql://...";
  }
  if (!fault.empty()) {
    std::fprintf(stderr, "potamop-ranking copy: %s\n%s", fault.c_str(), kCopyUsage);
    return 2;
  }
  // Progress is flushed line by line, so it is seen during a long copy even through a pipe.
  const CopyOutcome outcome = CopyBoard(*from, *to, [](const std::string& said) {
    std::printf("potamop-ranking copy: %s\n", said.c_str());
    std::fflush(stdout);
  });
  switch (outcome.end) {
    case CopyOutcome::End::kDone:
      std::printf("potamop-ranking copy: %s\n", outcome.message.c_str());
      return 0;
    case CopyOutcome::End::kFailed:
      std::fprintf(stderr, "potamop-ranking copy: failed: %s\n", outcome.message.c_str());
      return 1;
    // Leaves the switch for the shared ending below, which returns 2, the status of a wrong
    // command line; a copy that failed on the way returns 1.
    case CopyOutcome::End::kRefused:
      break;
  }
  std::fprintf(stderr, "potamop-ranking copy: %s\n", outcome.message.c_str());
  return 2;
}

}  // namespace potamop::ranking
