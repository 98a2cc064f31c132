// potamop-ranking's commands for the board's operator, beside the server:
//   potamop-ranking copy --from URL --to URL
//   potamop-ranking check --db URL [--threads N]
//   potamop-ranking admin [--db URL] COMMAND ... (moderation, kAdminUsage)
// Each takes the arguments after its name and gives the process's exit
// status: 0 done (the board holds), 1 failed (it does not), 2 the command
// line was wrong or a database could not be had.
#pragma once

#include <string>
#include <vector>

namespace potamop::ranking {

int RunCopy(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
// The operator's moderation, from the shell of a machine that reaches the
// board's database, never over the web: it hides and shows again an entry,
// bans and lets back in a name, lists the visitors' reports and prints the
// log of every action. Each action takes effect at once on every server of
// the database and goes into the log with its time, the system user who ran
// it and its reason. It says what it did on standard output, why not in one
// line on standard error; exit 1 when the entry or name is not there or
// nothing would change.
int RunAdmin(const std::vector<std::string>& args);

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

inline constexpr const char* kAdminUsage =
    "usage: potamop-ranking admin [--db URL] hide ID --reason TEXT\n"
    "       potamop-ranking admin [--db URL] unhide ID --reason TEXT\n"
    "       potamop-ranking admin [--db URL] ban NAME --reason TEXT\n"
    "       potamop-ranking admin [--db URL] unban NAME --reason TEXT\n"
    "       potamop-ranking admin [--db URL] [--base PATH] [--origin URL] reports [--all]\n"
    "       potamop-ranking admin [--db URL] log\n"
    "  hide      takes the entry off every board, page, feed and list (its page answers 410)\n"
    "  unhide    puts it back at its place (or, shown already, closes its open reports)\n"
    "  ban       hides the name's entries and refuses its submissions (403)\n"
    "  unban     lets the name back in and shows the entries its ban hid\n"
    "  reports   the open reports, the most reported entry first (--all: the closed ones too)\n"
    "  log       every action, oldest first, with its operator\n"
    "  --db URL  the board (default sqlite:ranking.db); --base and --origin make the entries'\n"
    "            addresses as the server's are\n"
    "  Exit 0: done. 1: no such entry or name, or nothing to change. 2: the command line,\n"
    "  or a database not reached.\n";

}  // namespace potamop::ranking
