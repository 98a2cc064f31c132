// An entry's addresses: its page (or its JSON), its record as sent, the
// record unpacked for the viewer, and its game-over still.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "ranking/http/gzip.h"
#include "ranking/routes/links.h"
#include "ranking/routes/path.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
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
  enum class Kind { kPage, kRecord, kStill, kUnpacked };
  std::int64_t id = 0;
  Kind kind = Kind::kPage;
};

std::optional<GameAddress> ParseGameAddress(std::string_view rest) {
  const auto [digits, suffix] = SplitAt(rest, '.');
  GameAddress address;
  if (suffix.empty()) {
    address.kind = GameAddress::Kind::kPage;
  } else if (suffix == ".pmr") {
    address.kind = GameAddress::Kind::kRecord;
  } else if (suffix == ".png") {
    address.kind = GameAddress::Kind::kStill;
  } else if (suffix == ".unpacked") {
    address.kind = GameAddress::Kind::kUnpacked;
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
        switch (address.kind) {
          case GameAddress::Kind::kPage: {
            std::optional<EntryDetail> entry = site.store.Find(id);
            if (!entry) return not_found();
            if (json) return respond(Tagged(asked.req, JsonAnswer(200, EntryDetailJson(*entry))));
            EntryView view{Frame(base, base + "/games/" + std::to_string(id), asked.query, refusals.lang),
                           site.config.origin, std::move(*entry), !web::ViewerFiles().empty(),
                           std::string(web::FilesVersion())};
            return respond(
                Tagged(asked.req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderEntryPage(view)}));
          }
          case GameAddress::Kind::kRecord: {
            std::optional<std::string> bytes = site.store.RecordBytes(id);
            if (!bytes) return not_found();
            HttpResponse res = BytesAnswer(std::move(*bytes), "application/octet-stream");
            res.headers.emplace_back("Content-Disposition",
                                     "attachment; filename=\"potamop-" + std::to_string(id) + ".pmr\"");
            return respond(std::move(res));
          }
          case GameAddress::Kind::kUnpacked: {
            // Unpacked once and kept gzipped: the viewer's form is several
            // times the record's, and a crowd of watchers costs one unpacking.
            std::shared_ptr<const std::string> gzipped = site.unpacked.Kept(id);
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
          case GameAddress::Kind::kStill: {
            if (const auto png = site.stills.Kept(id)) return respond(BytesAnswer(*png, "image/png"));
            std::optional<std::string> bytes = site.store.RecordBytes(id);
            if (!bytes) return not_found();
            return site.stills.Draw(id, std::move(*bytes),
                                    [respond](Stills::Answer answer) { respond(StillAnswer(answer)); });
          }
        }
      }};
}

}  // namespace potamop::ranking
