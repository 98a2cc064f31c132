// potamop-ranking admin: the operator's moderation (tools/commands.h).
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/utf8.h"
#include "ranking/board/clock.h"
#include "ranking/board/names.h"
#include "ranking/board/store.h"
#include "ranking/storage/open_store.h"
#include "ranking/submissions/checks.h"
#include "ranking/tools/commands.h"
#include "ranking/tools/terminal_text.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

namespace {

// The statuses RunAdmin returns: kNothing when a valid action changed nothing, kBadCommand when
// the command line was wrong or the store failed.
constexpr int kDone = 0, kNothing = 1, kBadCommand = 2;

int Fail(int status, const std::string& why) {
  std::fprintf(stderr, "potamop-ranking: admin: %s\n", why.c_str());
  return status;
}

// Text from the board or the command line as the terminal is shown it: in
// double quotes, nothing in it a control (tools/terminal_text.h).
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(ForTerminal(text)).push_back('"');
  return quoted;
}

// The system user who runs the command, as the log keeps the operator.
std::string OperatorName() {
  // A uid without an entry in the user database is still logged, as "uid 1000" for example.
  if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_name != nullptr) {
    return user->pw_name;
  }
  return "uid " + std::to_string(geteuid());
}

// An entry's id as the board writes it: digits, no sign, no leading zero.
std::optional<std::int64_t> ParseId(const std::string& text) {
  // Checked by hand because from_chars alone would take "-5" and "007".
  if (text.empty() || text[0] == '0' ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Digits alone can still be too large: past 9223372036854775807 from_chars reports an error
  // instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// What the command line came to. The initial values stand for options not given; with no origin,
// the reports list shows paths without a host.
struct Command {
  std::string db = "sqlite:ranking.db";
  std::string base = "/ranking";
  std::string origin;
  std::vector<std::string> words;  // the command and its target
  // Optional, so that a reason left out is told from an empty one.
  std::optional<std::string> reason;
  bool all = false;
  bool help = false;
};

// The options anywhere among the words; why not, in one line.
std::optional<std::string> ReadCommand(const std::vector<std::string>& args, Command& c) {
  // One pass that sorts each argument into a flag, a word or an option with its value. It stops at
  // the first error, leaving c partly filled.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (name == "--help" || name == "-h") {
      c.help = true;
      continue;
    }
    if (name == "--all") {
      c.all = true;
      continue;
    }
    // A single dash does not make an option: "-x" becomes a word, so a name may begin with one.
    if (!name.starts_with("--")) {
      c.words.push_back(name);
      continue;
    }
    std::optional<std::string> value;
    // Split at the first equals sign, so the value may hold more of them: --reason=a=b gives the
    // reason "a=b".
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Checked before a value is taken, so that an unknown option is named as such even when it
    // comes last.
    if (name != "--db" && name != "--reason" && name != "--base" && name != "--origin")
      return "unknown option " + name;
    if (!value) {
      if (i + 1 == args.size()) return name + " needs a value";
      // The next argument is the value whatever it looks like: --reason --all gives the reason
      // "--all" and does not set the flag.
      value = args[++i];
    }
    if (name == "--db") {
      if (value->empty()) return "--db needs sqlite:FILE or a postgresql:// URL";
      c.db = *value;
    } else if (name == "--reason") {
      // The other options may be repeated, and the last one counts.
      if (c.reason) return "--reason comes once";
      c.reason = *value;
    } else if (name == "--base") {
      // As the server's: a path, "/" for the root.
      if (!value->starts_with("/")) return "--base wants a path like /ranking";
      while (!value->empty() && value->ends_with("/")) value->pop_back();
      // Without its trailing slashes, so that "/games/" can be joined on: "/ranking/" is kept as
      // "/ranking", and "/" as the empty string.
      c.base = *value;
    } else {
      if (!value->starts_with("http://") && !value->starts_with("https://"))
        return "--origin wants http(s)://HOST[:PORT]";
      if (value->ends_with("/")) value->pop_back();
      c.origin = *value;
    }
  }
  return std::nullopt;
}

// Ends the sentence Act prints, such as "; 1 report closed" or "; 2 reports closed"; empty when
// there were none, so it can be appended every time.
std::string ClosedReports(const Moderated& m) {
  if (m.reports_closed == 0) return "";
  return "; " + std::to_string(m.reports_closed) + (m.reports_closed == 1 ? " report" : " reports") +
         " closed";
}

// Fills one Moderation, lets the store carry it out and puts the result into words. A target that
// cannot be an id or a name returns before the store is called. What changed is known only from
// the Moderated that comes back.
int Act(Store& store, Action action, const std::string& target, const std::string& reason) {
  Moderation m;
  m.action = action;
  m.reason = reason;
  m.operator_name = OperatorName();
  m.at_us = NowMicros();
  const bool on_entry = action == Action::kHide || action == Action::kUnhide;
  std::string shown;
  if (on_entry) {
    const std::optional<std::int64_t> id = ParseId(target);
    if (!id) return Fail(kBadCommand, "no entry is numbered " + Quoted(target));
    m.entry = *id;
    shown = "entry " + std::to_string(*id);
  } else {
    // A name as the board takes names now, or one kept from before.
    if (base::Result<std::string> name = TakeName(target)) {
      // The name as TakeName returns it, not as it was typed, is what the store gets and the
      // message shows.
      m.name = *name;
    } else if (IsValidName(target)) {
      m.name = target;
    } else {
      return Fail(kBadCommand, Quoted(target) + " is no name an entry could have");
    }
    shown = "the name " + Quoted(m.name);
  }
  const Moderated done = store.Moderate(m);
  using R = Moderated::Result;
  if (done.result == R::kNotThere) {
    return Fail(kNothing, on_entry ? "there is no " + shown : shown + " is not banned");
  }
  if (done.result == R::kUnchanged) {
    // There is no default here, so a compiler that warns of unhandled enumerators points to this
    // switch when an Action is added. kUnban leaves it for the message below.
    switch (action) {
      case Action::kHide:
        return Fail(kNothing, shown + " is hidden already");
      case Action::kUnhide:
        return Fail(kNothing, done.banned_hidden
                                  ? shown + " is hidden with the ban of its name: unban the name"
                                  : shown + " is shown and has no open report");
      case Action::kBan:
        return Fail(kNothing, shown + " is banned already");
      case Action::kUnban:
        break;
    }
    return Fail(kNothing, shown + " is not banned");
  }
  std::string said;
  switch (action) {
    case Action::kHide:
      // An entry count other than 1 means the entry was hidden before; the hide still counts as
      // done, because it now holds apart from the ban of the name.
      said = done.entries == 1 ? shown + " is off every board"
                               : shown + " stays hidden, now also when its name is let back in";
      break;
    case Action::kUnhide:
      // An unhide can succeed without showing anything. With no entry changed, no ban and two
      // reports closed, the line reads "entry 7 stays as it is; 2 reports closed".
      said = done.entries == 1 ? shown + " is back at its place"
             : done.name_banned
                 ? shown + " stays hidden with the ban of its name; unbanning it shows the entry"
                 : shown + " stays as it is";
      break;
    case Action::kBan:
      said = shown + " is banned; " + std::to_string(done.entries) + " of its entries hidden";
      break;
    case Action::kUnban:
      said = shown + " is let back in; " + std::to_string(done.entries) + " of its entries shown again";
      break;
  }
  // The text goes in as an argument and not as the format, since a name may contain a percent
  // sign.
  std::printf("%s%s\n", said.c_str(), ClosedReports(done).c_str());
  return kDone;
}

// Prints one line for each reported entry, then its reports indented below. An empty list is still
// kDone, not kNothing.
int ListReports(Store& store, const Command& c) {
  const std::vector<ReportedEntry> reported = store.Reports(c.all);
  if (reported.empty()) std::printf(c.all ? "no reports\n" : "no open reports\n");
  for (const ReportedEntry& r : reported) {
    const Entry& e = r.entry;
    std::string line = "entry " + std::to_string(e.id) + "  " + std::string(KindName(KindOf(e.verified))) +
                       "  " + std::to_string(e.score) + "  " + Quoted(e.name) + "  " + c.origin + c.base +
                       "/games/" + std::to_string(e.id) + "  " + std::to_string(r.open) + " open";
    if (c.all) line += ", " + std::to_string(r.closed) + " closed";
    if (r.hidden) line += "  (hidden)";
    std::printf("%s\n", line.c_str());
    for (const VisitorReport& report : r.reports) {
      std::printf("    %s%s  %s\n", JapanTime(report.at_us).c_str(), report.open ? "" : "  closed",
                  Quoted(report.reason).c_str());
    }
    const std::int64_t listed = static_cast<std::int64_t>(r.reports.size());
    // The counts can be higher than the number of reports handed over. With 12 open, 3 closed and
    // 10 listed, this prints "and 2 more", or "and 5 more" with --all, where closed ones count
    // too.
    if (r.open + (c.all ? r.closed : 0) > listed) {
      std::printf("    and %lld more\n", static_cast<long long>(r.open + (c.all ? r.closed : 0) - listed));
    }
  }
  return kDone;
}

// Reads the whole log into memory page by page, because it is printed in the reverse of the
// store's order and so the last page read comes first.
int PrintLog(Store& store) {
  std::vector<LoggedAction> all;
  std::optional<PageCursor> after;
  do {
    ModerationPage page = store.ModerationLog(kMostOnAPage, after);
    for (LoggedAction& a : page.actions) all.push_back(std::move(a));
    // The cursor is empty for the first page and again after the last, which ends the loop.
    after = page.next;
  } while (after);
  if (all.empty()) std::printf("nothing in the log\n");
  for (auto a = all.rbegin(); a != all.rend(); ++a) {
    const bool on_entry = a->action == Action::kHide || a->action == Action::kUnhide;
    const std::string target = on_entry ? "entry " + std::to_string(a->entry) : Quoted(a->name);
    std::printf("%s  %s  %s  %s  %s\n", IsoTime(a->at_us).c_str(), Quoted(a->operator_name).c_str(),
                std::string(ActionName(a->action)).c_str(), target.c_str(), Quoted(a->reason).c_str());
  }
  return kDone;
}

}  // namespace

// Checks the whole command line before the store is opened, so a mistake in it never reaches the
// database.
int RunAdmin(const std::vector<std::string>& args) {
  Command c;
  if (const auto why = ReadCommand(args, c)) return Fail(kBadCommand, *why);
  // Help wins over missing or wrong words, but an option ReadCommand refuses is reported first.
  if (c.help) {
    std::fputs(kAdminUsage, stdout);
    return kDone;
  }
  if (c.words.empty()) return Fail(kBadCommand, "which command? hide, unhide, ban, unban, reports or log");
  const std::string& command = c.words[0];
  // Empty for reports and log as well as for unknown words; the branches below tell these apart.
  const std::optional<Action> action = ParseAction(command);
  std::string reason;
  if (action) {
    if (c.words.size() != 2) {
      return Fail(kBadCommand, command + " takes one " +
                                   (*action == Action::kHide || *action == Action::kUnhide ? "ID" : "NAME"));
    }
    if (!c.reason) return Fail(kBadCommand, command + " needs --reason TEXT");
    const std::optional<std::string> taken = TakeReason(*c.reason);
    if (!taken)
      return Fail(kBadCommand, "the reason must be 1 to 500 characters of text without control characters");
    reason = *taken;
    if (c.all) return Fail(kBadCommand, "--all goes with reports only");
  } else if (command == "reports" || command == "log") {
    // Whatever reports and log have no use for among words, reason and --all is refused, not
    // ignored.
    if (c.words.size() != 1) return Fail(kBadCommand, command + " takes nothing more");
    if (c.reason) return Fail(kBadCommand, command + " takes no reason");
    if (c.all && command == "log") return Fail(kBadCommand, "--all goes with reports only");
  } else {
    return Fail(kBadCommand,
                "unknown command " + Quoted(command) + " (hide, unhide, ban, unban, reports, log)");
  }
  try {
    // Opened inside the try, so that a StoreError from opening and one from the command itself
    // both end as a message and a status. Other exceptions pass on to the caller.
    const std::unique_ptr<Store> store = OpenStore(c.db);
    if (action) return Act(*store, *action, c.words[1], reason);
    return command == "reports" ? ListReports(*store, c) : PrintLog(*store);
  } catch (const StoreError& e) {
    return Fail(kBadCommand, e.what());
  }
}

}  // namespace potamop::ranking
