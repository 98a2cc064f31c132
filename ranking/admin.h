// potamop-ranking admin: the operator's moderation, from the shell of a
// machine that reaches the board's database, never over the web. It hides
// and shows again an entry, bans and lets back in a name, lists the
// visitors' reports and prints the log of every action. Each action takes
// effect at once on every server of the database and goes into the log
// with its time, the system user who ran it and its reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace potamop::ranking {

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
    "exit status: 0 done, 1 no such entry or name or nothing to change, 2 a bad command line\n"
    "or a database that cannot be reached\n";

// Runs the command given by the arguments after "admin"; its exit status.
// Says what it did on standard output, why not in one line on standard
// error.
int RunAdmin(const std::vector<std::string>& args);

// Text from strangers (names, reasons) as it may go to a terminal: in
// double quotes, with every control character, every bidirectional
// control and line or paragraph separator, backslash and quote written as
// an escape ("\n", "\x1b", "\u{202e}", "\\", "\"") and every byte that is
// no UTF-8 as "\xff", so that nothing in it moves the cursor, colours the
// screen or turns the line around.
std::string ForTerminal(std::string_view text);

}  // namespace potamop::ranking
