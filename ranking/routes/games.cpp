// An entry's addresses: its page (or its JSON), its record as sent, the
// record unpacked for the viewer, its game-over still, and its report form's
// answer. An entry the operator took off the boards answers 410 at every
// one of them, whatever this server kept of it: it is asked of the board at
// each request.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "ranking/board/added.h"
#include "ranking/board/clock.h"
#include "ranking/http/client_address.h"
#include "ranking/http/form.h"
#include "ranking/http/gzip.h"
#include "ranking/metrics/metrics.h"
#include "ranking/routes/links.h"
#include "ranking/routes/path.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
#include "ranking/submissions/checks.h"
#include "ranking/views/json.h"
#include "ranking/views/page.h"
#include "records/format.h"
#include "web/files.h"

namespace potamop::ranking {

namespace {

// The address of an entry's page or one of its files: {base}/games/ID, then
// nothing, ".pmr", ".png" or ".unpacked". ID is written as the board writes
// it (no sign, no leading zero, no escapes) and fits 63 bits; any other
// address is none.
struct GameAddress {
  enum class Part { kPage, kRecord, kStill, kUnpacked };
  std::int64_t id = 0;
  Part part = Part::kPage;
};

std::optional<GameAddress> ParseGameAddress(std::string_view rest) {
  const auto [digits, suffix] = SplitAt(rest, '.');
  GameAddress address;
  if (suffix.empty()) {
    address.part = GameAddress::Part::kPage;
  } else if (suffix == ".pmr") {
    address.part = GameAddress::Part::kRecord;
  } else if (suffix == ".png") {
    address.part = GameAddress::Part::kStill;
  } else if (suffix == ".unpacked") {
    address.part = GameAddress::Part::kUnpacked;
  } else {
    return std::nullopt;
  }
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), address.id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return address;
}

HttpResponse StillAnswer(const Stills::Answer& answer) {
  switch (answer.outcome) {
    case Stills::Outcome::kDrawn:
      return BytesAnswer(*answer.png, "image/png");
    case Stills::Outcome::kBusy:
      return RefusalJson(Refusal::kStillsBusy);
    case Stills::Outcome::kNoTypeface:
      return RefusalJson(Refusal::kNoTypeface);
    case Stills::Outcome::kUnreadable:
      return RefusalJson(Refusal::kNotFound);
    case Stills::Outcome::kShuttingDown:
      break;
  }
  return RefusalJson(Refusal::kShuttingDown);
}

// The key that signs the thanks of an entry's report form, apart from the
// one that signs the board's word for a new entry: neither token passes for
// the other.
std::string ThanksKey(Site& site) { return site.store.LinkKey() + "/reported"; }

// An entry's page, with what its report form came to (or nothing).
HttpResponse EntryPage(Site& site, const HttpRequest& req, const HttpHeaders& query, Lang lang,
                       EntryDetail entry, int status, PageView::Tone tone, std::string message,
                       std::string reason) {
  const std::string& base = site.config.base;
  const std::string id = std::to_string(entry.entry.id);
  EntryView view;
  view.frame = Frame(base, base + "/games/" + id, query, lang);
  view.origin = site.config.origin;
  view.entry = std::move(entry);
  view.viewer = !web::ViewerFiles().empty();
  view.files_version = std::string(web::FilesVersion());
  view.tone = tone;
  view.message = std::move(message);
  view.report_reason = std::move(reason);
  return Tagged(req, HttpResponse{status, {{"Content-Type", kHtmlType}}, RenderEntryPage(view)});
}

// The neutral page of an entry taken off the boards, for the page and its
// files alike.
HttpResponse Gone(Site& site, const HttpRequest& req, Lang lang) {
  return Tagged(req, RefusalPage(Refusal::kGone, site.config.base, lang));
}

}  // namespace

Plan Game(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const std::string& base = site.config.base;
  // An escaped address names nothing here, whatever it decodes to.
  const auto address = req.raw_path == req.path ? ParseGameAddress(asked.rest) : std::nullopt;
  const bool page = SplitAt(asked.rest, '.').tail.empty();
  const auto lang = PageLang(req, asked.query);
  const auto as_json = WantsJson(asked.query);
  // The page's refusals are pages, its files' JSON.
  const RefusalForm refusals{page, lang.value_or(FallbackLang(req))};
  if (!address) return Plan::Now(Refused(refusals, base, req, Refusal::kNotFound));
  if (page && (!lang || !as_json)) return Plan::Now(Refused(refusals, base, req, Refusal::kBadQuery));
  return Plan{
      std::nullopt, refusals,
      [&site, &asked, refusals, address = *address, json = as_json.value_or(false)](const Respond& respond) {
        const std::string& base = site.config.base;
        const std::int64_t id = address.id;
        const auto not_found = [&] { respond(Refused(refusals, base, asked.req, Refusal::kNotFound)); };
        if (address.part == GameAddress::Part::kPage) {
          std::optional<EntryDetail> entry = site.store.Find(id);
          if (!entry) return not_found();
          if (entry->hidden)
            return respond(json ? RefusalJson(Refusal::kGone) : Gone(site, asked.req, refusals.lang));
          if (json) return respond(Tagged(asked.req, JsonAnswer(200, EntryDetailJson(*entry))));
          // The thanks of the visitor whose report this was (its form's answer).
          bool repeated = false;
          const std::string* thanks = OneField(asked.query, "reported", repeated);
          const bool reported = thanks != nullptr && AddedEntry(ThanksKey(site), *thanks, NowMicros()) == id;
          return respond(EntryPage(site, asked.req, asked.query, refusals.lang, std::move(*entry), 200,
                                   reported ? PageView::Tone::kDone : PageView::Tone::kNone,
                                   reported ? std::string(TextsOf(refusals.lang).reported) : std::string(),
                                   {}));
        }
        // A file: only while its entry is shown, whatever is kept of it here.
        const Standing standing = site.store.StandingOf(id);
        if (standing == Standing::kNone) return not_found();
        if (standing == Standing::kHidden) return respond(Gone(site, asked.req, refusals.lang));
        switch (address.part) {
          case GameAddress::Part::kPage:
            break;
          case GameAddress::Part::kRecord: {
            std::optional<std::string> bytes = site.store.RecordBytes(id);
            if (!bytes) return not_found();
            HttpResponse res = BytesAnswer(std::move(*bytes), "application/octet-stream");
            res.headers.emplace_back("Content-Disposition",
                                     "attachment; filename=\"potamop-" + std::to_string(id) + ".pmr\"");
            return respond(std::move(res));
          }
          case GameAddress::Part::kUnpacked: {
            // Unpacked once and kept gzipped: the viewer's form is several
            // times the record's, and a crowd of watchers costs one unpacking.
            std::shared_ptr<const std::string> gzipped = site.unpacked.Kept(id);
            metrics::CountCacheLookup(metrics::Cache::kUnpacked, gzipped != nullptr);
            std::optional<std::string> unpacked;
            if (!gzipped) {
              const std::optional<std::string> bytes = site.store.RecordBytes(id);
              if (!bytes) return not_found();
              base::Result<std::string> read =
                  records::UnpackRecordFile(*bytes, records::kMaxFrames, records::Forms::kPackedOrUnpacked);
              if (!read) {
                std::fprintf(stderr, "potamop-ranking: entry %lld's record cannot be read: %s\n",
                             static_cast<long long>(id), read.error().c_str());
                return not_found();
              }
              unpacked = std::move(*read);
              gzipped = std::make_shared<const std::string>(Gzip(*unpacked));
              site.unpacked.Keep(id, gzipped);
            }
            HttpResponse res;
            if (AcceptsGzip(asked.req)) {
              res = BytesAnswer(*gzipped, "application/octet-stream");
              res.headers.emplace_back("Content-Encoding", "gzip");
            } else {
              if (!unpacked) unpacked = Gunzip(*gzipped, records::kMaxBodyBytes + records::kMaxFileBytes);
              if (!unpacked) return not_found();
              res = BytesAnswer(std::move(*unpacked), "application/octet-stream");
            }
            res.headers.emplace_back("Vary", "Accept-Encoding");
            return respond(std::move(res));
          }
          case GameAddress::Part::kStill: {
            const auto png = site.stills.Kept(id);
            metrics::CountCacheLookup(metrics::Cache::kStills, png != nullptr);
            if (png) return respond(BytesAnswer(*png, "image/png"));
            std::optional<std::string> bytes = site.store.RecordBytes(id);
            if (!bytes) return not_found();
            return site.stills.Draw(id, std::move(*bytes),
                                    [respond](Stills::Answer answer) { respond(StillAnswer(answer)); });
          }
        }
      }};
}

Plan ReportForm(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const std::string& base = site.config.base;
  // {base}/games/ID/report, ID as the entry's page writes it.
  const std::string_view rest = asked.rest;
  const auto address = req.raw_path == req.path && rest.ends_with("/report")
                           ? ParseGameAddress(rest.substr(0, rest.size() - 7))
                           : std::nullopt;
  auto form = std::make_shared<HttpHeaders>(ParseForm(req.body));
  bool repeated = false;
  Lang lang = FallbackLang(req);
  if (const std::string* code = OneField(*form, "lang", repeated)) LangFromCode(*code, lang);
  const RefusalForm refusals{true, lang, true};
  if (!address || address->part != GameAddress::Part::kPage)
    return Plan::Now(Refused(refusals, base, req, Refusal::kNotFound));
  return Plan{
      std::nullopt, refusals, [&site, &asked, form, lang, id = address->id](const Respond& respond) {
        bool repeated = false;
        const std::string* reason = OneField(*form, "reason", repeated);
        const Outcome out = site.submissions.Report(ClientOf(asked.req), id, reason, repeated);
        if (out.taken()) {
          // Back to the entry's page, which thanks its visitor.
          return respond(
              HttpResponse{303,
                           {{"Location", site.config.base + "/games/" + std::to_string(id) +
                                             "?reported=" + AddedToken(ThanksKey(site), id, NowMicros()) +
                                             "&lang=" + std::string(TextsOf(lang).code) + "#reported"}},
                           ""});
        }
        const Refusal refusal = *out.refusal;
        HttpResponse res;
        std::optional<EntryDetail> entry =
            refusal == Refusal::kNotFound || refusal == Refusal::kGone ? std::nullopt : site.store.Find(id);
        if (refusal == Refusal::kGone || (entry && entry->hidden)) {
          res = Gone(site, asked.req, lang);
        } else if (!entry) {
          res = Refused(RefusalForm{true, lang, true}, site.config.base, asked.req, Refusal::kNotFound);
        } else {
          // The entry's page again, saying why, the reason given back.
          res = EntryPage(site, asked.req, {}, lang, std::move(*entry), RowOf(refusal).status,
                          PageView::Tone::kRefused, RefusalText(refusal, lang),
                          reason != nullptr ? ClippedText(*reason, kMaxReasonChars) : std::string());
        }
        if (const int wait = RetryAfter(refusal))
          res.headers.emplace_back("Retry-After", std::to_string(wait));
        respond(std::move(res));
      }};
}

}  // namespace potamop::ranking
