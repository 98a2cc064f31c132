// potamop-send RECORD... --name NAME [--to URL]: sends game records to the
// score-ranking page, which proves each by re-running it; prints each
// entry's address and place, or the ranking's refusal. The game itself never
// goes on the network: this is the one program that does.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "files/output_file.h"
#include "game/game.h"
#include "send/answer.h"
#include "send/post.h"
#include "send/texts.h"

namespace potamop::send {

namespace {

// The largest body the ranking takes (it answers 413 beyond): a record this
// big is not sent at all.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// What the tool's exit status says, worst last.
enum Outcome { kAllIn = 0, kRefused = 1, kNotSent = 2 };

// Joined from two In() calls around the address, since the English closes the sentence with a full
// stop after it and the Japanese does not.
std::string Usage(Lang lang) {
  const std::string to = kRankingPageAddress;
  return In(lang, {"usage: potamop-send RECORD... --name NAME [--to URL]\n"
                   "       potamop-send --help | --version\n"
                   "Sends game records (.pmr) to the score-ranking page, which proves each\n"
                   "by re-running it and enters it under NAME (1 to 20 characters). URL is\n"
                   "the ranking's address; by default ",
                   "使い方: potamop-send 記録... --name 名前 [--to URL]\n"
                   "        potamop-send --help | --version\n"
                   "ゲーム記録（.pmr）をランキングに送ります。ランキングは記録を再実行して\n"
                   "証明し、名前（1〜20文字）で載せます。URL はランキングのアドレスです。\n"
                   "既定は "}) +
         to + In(lang, {".\n", "\n"});
}

// `name` and `to` are optional so that "never given" stays apart from "given empty": only the
// first lets --to fall back to the built-in address, and an empty value still counts when the
// option is given twice.
struct Options {
  std::vector<std::string> records;
  std::optional<std::string> name;
  std::optional<std::string> to;
  bool help = false;
  bool version = false;
};

// The command line, or what is wrong with it, in the player's language.
base::Result<Options> ParseCommandLine(const std::vector<std::string>& args, Lang lang) {
  Options o;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" are passed on as paths like any record. After "--"
    // everything is a record, even a file called "-x.pmr".
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      o.records.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--name" || a.starts_with("--name=") || a == "--to" || a.starts_with("--to=")) {
      const bool is_name = a.starts_with("--name");
      const std::string option = is_name ? "--name" : "--to";
      std::optional<std::string>& slot = is_name ? o.name : o.to;
      if (slot) return base::Fail(In(lang, {"given twice: ", "二度指定されています: "}) + option);
      // Longer than the bare option means the "=" form: "--name=Ann" has 10 characters against 6,
      // and substr(7) leaves "Ann"; "--name=" leaves an empty value. Otherwise the next argument
      // is taken whatever it looks like, so "--name --to" gives the name "--to", and ++i keeps the
      // loop from reading it again.
      if (a.size() > option.size()) {
        slot = a.substr(option.size() + 1);
      } else if (i + 1 < args.size()) {
        slot = args[++i];
      } else {
        return base::Fail(In(lang, {"a value must follow ", "値がありません: "}) + option);
      }
    } else {
      return base::Fail(In(lang, {"unknown option: ", "知らないオプションです: "}) + a);
    }
  }
  // Help and version need neither record nor name, but an unknown option or a missing value
  // anywhere on the line has already failed by now.
  if (o.help || o.version) return o;
  if (o.records.empty()) return base::Fail(In(lang, {"no record given", "送るゲーム記録がありません"}));
  if (!o.name || o.name->empty()) {
    return base::Fail(
        In(lang, {"no name: give the name the board shows with --name NAME",
                  "名前がありません。ランキングに載せる名前を --name 名前 で指定してください"}));
  }
  return o;
}

// The ranking's address without its last "/": http:// or https://, a host,
// no query, no fragment. Else what is wrong, in the player's language.
base::Result<std::string> RankingBase(const std::string& to, Lang lang) {
  CURLU* url = curl_url();
  bool ok = url != nullptr && curl_url_set(url, CURLUPART_URL, to.c_str(), 0) == CURLUE_OK;
  // Reads one part of the parsed address, or nullopt when it is absent or parsing failed, so the
  // null handle of a failed curl_url() never reaches curl_url_get. The text is copied before
  // curl_free gives the buffer back.
  const auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::optional<std::string> value;
    if (ok && curl_url_get(url, which, &text, 0) == CURLUE_OK && text != nullptr) value = text;
    curl_free(text);
    return value;
  };
  const std::optional<std::string> scheme = part(CURLUPART_SCHEME);
  // The search for "?" and "#" catches an empty query or fragment, such as a closing "?", which
  // libcurl may report as absent. The parts must be read before the cleanup below.
  ok = ok && (scheme == "http" || scheme == "https") && part(CURLUPART_HOST) && !part(CURLUPART_QUERY) &&
       !part(CURLUPART_FRAGMENT) && to.find_first_of("?#") == std::string::npos;
  curl_url_cleanup(url);
  if (!ok) {
    return base::Fail(
        In(lang, {"--to takes the ranking's http:// or https:// address, such as ",
                  "--to にはランキングの http:// か https:// のアドレスを指定してください。例: "}) +
        kRankingPageAddress);
  }
  // Trailing slashes go however many there are. The checks above left a host in the text, so the
  // loop stops before `base` is empty.
  std::string base = to;
  while (base.back() == '/') base.pop_back();
  return base;
}

// "%XX" for every byte but the unreserved ones, for a query parameter.
std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative char would make b >> 4 a bad index into kHex. Each byte of a
    // UTF-8 character is encoded by itself: "é" is C3 A9 and becomes "%C3%A9", while a space
    // becomes "%20".
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// A record file's bytes; `too_big` (and no bytes) past kMaxRecordBytes.
struct RecordFile {
  std::string bytes;
  bool too_big = false;
};

// Serves both a failed open and a failed read; a cause without wording of its own keeps the
// system's text, whatever the player's language.
std::string ReadReason(int err, const std::string& system_text, Lang lang) {
  switch (err) {
    case ENOENT:
      return In(lang, {"no such file", "ファイルがありません"});
    case EACCES:
      return In(lang, {"no permission to read it", "読む権限がありません"});
    case files::kNotRegularFile:
      return In(lang, {"not a regular file", "通常のファイルではありません"});
    default:
      return system_text;
  }
}

// Reads in chunks of 64 KiB and stops once past the limit, so at most 1 MiB + 64 KiB of a huge
// file is read. A file of exactly 1 MiB passes, as the test is ">" and the next read returns 0. An
// empty file gives empty bytes and no error.
base::Result<RecordFile> ReadRecord(const std::string& path, Lang lang) {
  const base::Result<int> opened = files::OpenRegularFile(path);
  if (!opened) return base::Fail(ReadReason(opened.code(), opened.error(), lang));
  RecordFile file;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(*opened, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close() may overwrite errno.
      const int err = errno;
      ::close(*opened);
      return base::Fail(ReadReason(err, std::strerror(err), lang));
    }
    if (n == 0) break;
    file.bytes.append(buf, static_cast<std::size_t>(n));
    if (file.bytes.size() > kMaxRecordBytes) {
      file.bytes.clear();
      file.too_big = true;
      break;
    }
  }
  ::close(*opened);
  return file;
}

void Say(std::FILE* to, const std::string& line) {
  std::fputs(line.c_str(), to);
  std::fputc('\n', to);
}

// " (N more records not sent)" after the one that stopped the sending.
std::string NotSent(std::size_t left, Lang lang) {
  if (left == 0) return {};
  return In(lang, {" (", "（残りの "}) + std::to_string(left) +
         In(lang,
            {left == 1 ? " more record not sent)" : " more records not sent)", " 件は送っていません）"});
}

// Returns the exit status: the worst Outcome met among the records, or at once 2 for a bad command
// line and 0 for help or version. The language is settled first because even the parser's
// complaints are written in it.
int Main(const std::vector<std::string>& args) {
  const Lang lang = LangFromEnvironment();
  const base::Result<Options> options = ParseCommandLine(args, lang);
  if (!options) {
    Say(stderr, "potamop-send: " + options.error());
    std::fputs(Usage(lang).c_str(), stderr);
    return kNotSent;
  }
  if (options->help) {
    std::fputs(Usage(lang).c_str(), stdout);
    return kAllIn;
  }
  if (options->version) {
    std::puts("potamop-send " POTAMOP_VERSION);
    return kAllIn;
  }
  const base::Result<std::string> base = RankingBase(options->to.value_or(kRankingPageAddress), lang);
  if (!base) {
    Say(stderr, "potamop-send: " + base.error());
    std::fputs(Usage(lang).c_str(), stderr);
    return kNotSent;
  }
  // RankingBase has ruled out a query and a closing slash, so this can be appended as it stands: a
  // base ending in "/r" and the name "A B" give "/r/api/records?name=A%20B".
  const std::string url = *base + "/api/records?name=" + PercentEncoded(*options->name);

  Outcome outcome = kAllIn;
  const auto worse = [&](Outcome o) { outcome = std::max(outcome, o); };
  Poster poster;
  const std::vector<std::string>& records = options->records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& path = records[i];
    // For the second of five records i is 1 and `left` is 3.
    const std::size_t left = records.size() - i - 1;
    const base::Result<RecordFile> file = ReadRecord(path, lang);
    if (!file) {
      Say(stderr, path + In(lang, {": cannot read: ", ": 読めません: "}) + file.error());
      // The trouble is this file's own, so the loop goes on, yet the status stays 2 however the
      // later records fare.
      worse(kNotSent);
      continue;
    }
    if (file->too_big) {
      Say(stderr, path + In(lang, {": over 1 MiB, more than the ranking takes: not sent",
                                   ": 1 MiB を超えているので送りません（ランキングは 1 MiB まで）"}));
      worse(kRefused);
      continue;
    }
    const base::Result<Answer> answer = poster.Post(url, file->bytes, LanguageTag(lang));
    if (!answer) {
      Say(stderr, "potamop-send: " + In(lang, {"cannot reach ", ""}) + *base +
                      In(lang, {"", " に接続できません"}) + ": " + Printable(answer.error()) +
                      NotSent(left, lang));
      worse(kNotSent);
      break;  // the next ones would go no further
    }
    // Only 201 counts as entered; another 2xx, such as 200, falls through to the refusals below. A
    // 201 whose body cannot be read still leaves the outcome alone.
    if (answer->status == 201) {
      if (const std::optional<Entry> entry = ReadEntry(answer->body)) {
        const std::string place = std::to_string(entry->place), score = std::to_string(entry->score);
        // The joined strings are temporaries that a Text only views; they live until this
        // statement ends, and In() copies the chosen one before that.
        Say(stdout, path + ": " +
                        In(lang, {"place " + place + ", score " + score, place + " 位、Score " + score}) +
                        ": " + *base + "/games/" + std::to_string(entry->id));
      } else {
        Say(stdout, path + In(lang, {": entered (the answer names no entry)",
                                     ": 登録されました（答えに登録先がありません）"}));
      }
      continue;
    }
    std::string reason;
    // The ranking's own words come first, even on a redirect. A 3xx without them shows where it
    // pointed, since Post does not follow it, and anything else gets the fixed wording.
    if (const std::optional<std::string> text = ReadRefusal(answer->body)) {
      reason = Printable(*text);
    } else if (answer->status >= 300 && answer->status < 400 && !answer->location.empty()) {
      reason = In(lang, {"sent on to ", "転送先: "}) + Printable(answer->location) +
               In(lang, {"; give the ranking's own address with --to",
                         "（--to にランキングのアドレスを指定してください）"});
    } else {
      reason = In(lang, {"not an answer of the ranking", "ランキングの答えではありません"});
    }
    if (answer->status == 404) {
      reason += In(lang, {" (is --to the ranking's address?)", "（--to はランキングのアドレスですか？）"});
    }
    worse(kRefused);
    // A repeat, a record too large or one that does not prove is that
    // record's own; any other refusal (the name, the address, too many
    // sends, a busy server) would meet the next ones the same way.
    const bool own = answer->status == 409 || answer->status == 413 || answer->status == 422;
    // A whole line may read "a.pmr: refused (HTTP 429): REASON [Retry-After: 30] (2 more records
    // not sent)". With 409 it ends after REASON, because the wait and the count are given only
    // when the loop stops here.
    std::string line = path + In(lang, {": refused (HTTP ", ": 受け付けられませんでした（HTTP "}) +
                       std::to_string(answer->status) + In(lang, {"): ", "）: "}) + reason;
    if (!own && !answer->retry_after.empty()) {
      line += In(lang, {" [Retry-After: ", "［Retry-After: "}) + Printable(answer->retry_after, 40) +
              In(lang, {"]", "］"});
    }
    Say(stderr, line + (own ? std::string() : NotSent(left, lang)));
    if (!own) break;
  }
  return outcome;
}

}  // namespace
}  // namespace potamop::send

// libcurl is started before any handle exists and shut down after Main has returned, when its
// Poster is already destroyed. The 2 for a failed start equals kNotSent.
int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, not the end
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fputs("potamop-send: libcurl could not start\n", stderr);
    return 2;
  }
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = potamop::send::Main(args);
  curl_global_cleanup();
  return status;
}
