// potamop-ranking's commands for the board's operator, beside the server:
//   potamop-ranking copy --from URL --to URL
//   potamop-ranking check --db URL [--threads N]
// Each takes the arguments after its name and gives the process's exit
// status: 0 done (the board holds), 1 failed (it does not), 2 the command
// line was wrong or a database could not be had.
#pragma once

#include <string>
#include <vector>

namespace potamop::ranking {

int RunCopy(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);

inline constexpr const char* kCopyUsage =
    "usage: potamop-ranking copy --from URL --to URL\n"
    "  Copies a whole board, as one snapshot taken while servers run on it, into a\n"
    "  database that is empty or (sqlite:FILE) absent: a backup to a SQLite file,\n"
    "  or the move from SQLite to PostgreSQL. URLs are sqlite:FILE or postgresql://...\n"
    "  Exit 0: copied. 1: the copy failed on the way; nothing of it was committed.\n"
    "  2: the command line, a database not reached, a source that is no board of\n"
    "  this version or a target that is not empty; nothing was written.\n";

inline constexpr const char* kCheckUsage =
    "usage: potamop-ranking check --db URL [--threads N]\n"
    "  Re-runs the record of every proven entry and compares its score and digest\n"
    "  with the board's, and checks the counts per score and the ranks among equal\n"
    "  scores against the entries, in one snapshot; one line for each that does not\n"
    "  hold, then a summary. --threads: how many records are re-run at once\n"
    "  (default: one a core).\n"
    "  Exit 0: the board holds. 1: it does not. 2: the command line, or a database\n"
    "  not reached or holding no board of this version.\n";

}  // namespace potamop::ranking
