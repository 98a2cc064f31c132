#include "ranking/routes/server.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "ranking/board/clock.h"
#include "ranking/http/client_address.h"
#include "ranking/submissions/checks.h"
#include "ranking/views/favicon.h"
#include "ranking/views/feeds.h"
#include "ranking/views/page.h"
#include "ranking/views/texts.h"
#include "records/format.h"
#include "web/files.h"

namespace potamop::ranking {

namespace {

// Keys keep the order they are written in, as the answers are documented.
using json = nlohmann::ordered_json;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kAtomType = "application/atom+xml; charset=utf-8";
// No script but our own files (the viewer's), WebAssembly from them, and
// nothing from anywhere else; the board itself needs no script at all.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; img-src 'self'; "
    "style-src 'self'; font-src 'self'; media-src 'self'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";
// A record, its unpacked form and its still never change once entered.
constexpr const char* kKeptFor = "public, max-age=86400";
// Multipart framing around a record uploaded from the page.
constexpr std::size_t kFormSlack = 64 * 1024;
// A board page's rows, and the most of anything one page or feed lists.
constexpr std::int64_t kRowsOnAPage = 100;
// A typed score as JSON: three short fields.
constexpr std::size_t kMaxJsonBytes = 4 * 1024;

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool IsLoopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

bool IsJson(const HttpRequest& req) {
  const std::string* type = req.Header("content-type");
  if (type == nullptr) return false;
  std::string lower = type->substr(0, type->find(';'));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  lower.erase(lower.find_last_not_of(" \t") + 1);
  return lower == "application/json";
}

// The one value of a field: nullptr when missing; `repeated` set when it
// came more than once.
const std::string* OneField(const HttpHeaders& fields, std::string_view key, bool& repeated) {
  const std::string* found = nullptr;
  for (const auto& [name, value] : fields) {
    if (name != key) continue;
    if (found != nullptr) repeated = true;
    found = &value;
  }
  return found;
}

// A typed score's fields in a form; they point into `form`.
TypedFields TypedFieldsOf(const HttpHeaders& form) {
  TypedFields fields;
  fields.name = OneField(form, "name", fields.repeated);
  fields.score = OneField(form, "score", fields.repeated);
  fields.pass = OneField(form, "pass", fields.repeated);
  return fields;
}

// A JSON value as the text a form would have sent: strings as they are,
// whole numbers in decimal; anything else becomes text no check accepts.
std::string AsText(const nlohmann::json& v, bool numbers) {
  if (v.is_string()) return v.get<std::string>();
  if (numbers && v.is_number_integer())
    return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                  : std::to_string(v.get<std::int64_t>());
  return std::string();
}

HttpResponse JsonAnswer(int status, std::string body) {
  return HttpResponse{status, {{"Content-Type", kJsonType}}, std::move(body)};
}

HttpResponse RefusalJson(Refusal refusal) {
  HttpResponse res = JsonAnswer(RowOf(refusal).status, Dump(json{{"error", EnglishText(refusal)}}));
  if (const int wait = RetryAfter(refusal)) res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

HttpResponse OutcomeJson(const Outcome& out, bool japanese = false) {
  HttpResponse res = JsonAnswer(out.Status(), out.Json(japanese));
  if (out.refusal) {
    if (const int wait = RetryAfter(*out.refusal))
      res.headers.emplace_back("Retry-After", std::to_string(wait));
  }
  return res;
}

// The language a page is in: ?lang= (ja or en, once), else what
// Accept-Language asks for, else Japanese. nullopt for a ?lang= of anything
// else.
// What Accept-Language asks for, else Japanese.
Lang AcceptedLang(const HttpRequest& req) {
  const std::string* accept = req.Header("accept-language");
  return accept != nullptr ? LangFromAcceptLanguage(*accept) : Lang::kJapanese;
}

std::optional<Lang> PageLang(const HttpRequest& req, const HttpHeaders& query) {
  bool repeated = false;
  if (const std::string* code = OneField(query, "lang", repeated)) {
    Lang lang;
    if (repeated || !LangFromCode(*code, lang)) return std::nullopt;
    return lang;
  }
  return AcceptedLang(req);
}

// The language of a page that refuses the request itself.
Lang FallbackLang(const HttpRequest& req) {
  return PageLang(req, ParseForm(req.query)).value_or(AcceptedLang(req));
}

// `path` with the query, `key` set to `value` (or taken out for ""), the
// other parameters kept in their order.
std::string WithParam(const std::string& path, const HttpHeaders& query, std::string_view key,
                      std::string_view value) {
  std::string out = path;
  char joint = '?';
  for (const auto& [name, v] : query) {
    if (name == key) continue;
    out += joint + EscapeUrl(name) + "=" + EscapeUrl(v);
    joint = '&';
  }
  if (!value.empty()) out += joint + std::string(key) + "=" + EscapeUrl(value);
  return out;
}

// A page of one message, for when the board cannot be shown with it.
HttpResponse MessagePage(int status, const std::string& message, const PageFrame& frame) {
  return HttpResponse{status, {{"Content-Type", kHtmlType}}, RenderMessagePage(frame, message)};
}

PageFrame PlainFrame(const std::string& base, Lang lang) {
  PageFrame frame;
  frame.base = base;
  frame.lang = lang;
  frame.switch_href = base + "/?lang=" + std::string(TextsOf(lang).switch_code);
  return frame;
}

HttpResponse RefusalPage(Refusal refusal, const std::string& base, Lang lang) {
  HttpResponse res = MessagePage(RowOf(refusal).status, RefusalText(refusal, lang), PlainFrame(base, lang));
  if (const int wait = RetryAfter(refusal)) res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// A page, its JSON or its feed as it goes out: told apart by language, with
// a tag of its body; a client that holds the same body already gets 304.
HttpResponse Tagged(const HttpRequest& req, HttpResponse res) {
  res.headers.emplace_back("Vary", "Accept-Language");
  if (res.status != 200) return res;
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(Fnv1a(res.body)));
  res.headers.emplace_back("ETag", tag);
  res.headers.emplace_back("Cache-Control", "no-cache");
  if (const std::string* match = req.Header("if-none-match")) {
    std::string_view list = *match;
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string_view one = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.remove_prefix(1);
      while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.remove_suffix(1);
      if (one.starts_with("W/")) one.remove_prefix(2);
      if (one == tag || one == "*") {
        res.status = 304;
        res.body.clear();
        break;
      }
    }
  }
  return res;
}

// ?period=: all time when missing; nullopt for anything but day, week or
// all, or for more than one.
std::optional<Period> PeriodOf(const HttpHeaders& query) {
  bool repeated = false;
  const std::string* text = OneField(query, "period", repeated);
  if (text == nullptr) return Period::kAll;
  if (repeated) return std::nullopt;
  return ParsePeriod(*text);
}

// ?after=: the first page when missing; `bad` set for a cursor this server
// did not make, or for more than one.
std::optional<PageCursor> CursorOf(const HttpHeaders& query, bool& bad) {
  bool repeated = false;
  const std::string* text = OneField(query, "after", repeated);
  if (text == nullptr) return std::nullopt;
  auto cursor = repeated ? std::nullopt : DecodeCursor(*text);
  bad = !cursor;
  return cursor;
}

// The tabs' order on the page.
int TabOf(Period period) { return period == Period::kDay ? 0 : period == Period::kWeek ? 1 : 2; }
constexpr Period kTabs[3] = {Period::kDay, Period::kWeek, Period::kAll};

json EntryJson(const Entry& e, std::int64_t place) {
  return json{{"place", place},         {"id", e.id},
              {"name", e.name},         {"score", e.score},
              {"verified", e.verified}, {"submitted", IsoTime(e.submitted_us)}};
}

// ?format=: the page (none, or "html") or its JSON form; nullopt for
// anything else.
std::optional<bool> WantsJson(const HttpHeaders& query) {
  bool repeated = false;
  const std::string* format = OneField(query, "format", repeated);
  if (format == nullptr) return false;
  if (repeated) return std::nullopt;
  if (*format == "json") return true;
  if (*format == "html") return false;
  return std::nullopt;
}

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
  const auto dot = rest.find('.');
  const std::string_view digits = rest.substr(0, dot);
  const std::string_view suffix = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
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

// A file that goes to the browser as a download or to the viewer's script.
HttpResponse BytesAnswer(std::string bytes, const char* type) {
  return HttpResponse{200, {{"Content-Type", type}, {"Cache-Control", kKeptFor}}, std::move(bytes)};
}

}  // namespace

std::string ClientOf(const HttpRequest& req) {
  if (IsLoopback(req.peer)) {
    if (const std::string* header = req.Header("x-forwarded-for")) {
      std::string_view forwarded = *header;
      const auto comma = forwarded.rfind(',');
      if (comma != std::string_view::npos) forwarded.remove_prefix(comma + 1);
      const auto first = forwarded.find_first_not_of(" \t");
      const auto last = forwarded.find_last_not_of(" \t");
      if (first != std::string_view::npos) return ClientKey(forwarded.substr(first, last - first + 1));
    }
  }
  return ClientKey(req.peer);
}

RankingServer::RankingServer(Store& store, Prover prover, ServerConfig config)
    : store_(store),
      config_(std::move(config)),
      proofs_(config_.proof_workers != 0 ? config_.proof_workers
                                         : std::max(1u, std::thread::hardware_concurrency()),
              config_.proofs_waiting),
      stills_(config_.stills, config_.make_canvas),
      submissions_(store, std::move(prover), proofs_, [] { return NowMicros(); }),
      views_(kViewsPerMinute, std::chrono::minutes(1)),
      pool_(std::max<std::size_t>(1, config_.store_threads)),
      transport_(
          config_.limits, [this](const HttpRequest& head) { return BodyLimit(head); },
          [this](HttpRequest req, HttpTransport::Respond respond) {
            Handle(std::move(req), std::move(respond));
          },
          [this](int status, const HttpRequest& head) { return ErrorAnswer(status, head); },
          HttpHeaders{
              {"Content-Security-Policy", kContentSecurityPolicy},
              {"X-Content-Type-Options", "nosniff"},
              {"X-Frame-Options", "DENY"},
              {"Referrer-Policy", "no-referrer"},
              {"Cache-Control", "no-store"},
          }) {}

RankingServer::~RankingServer() {
  proofs_.Close();
  stills_.Close();
  pool_.join();
  proofs_.Join();
  stills_.Join();
}

std::optional<std::string> RankingServer::Listen(const std::string& host, int port) {
  return transport_.Listen(host, port);
}

void RankingServer::Run() {
  transport_.Run();
  proofs_.Close();
  stills_.Close();
  pool_.join();
  proofs_.Join();
  stills_.Join();
}

void RankingServer::Stop() {
  // Records still waiting for a re-run, and stills waiting to be drawn, are
  // answered 503 now; those being re-run finish within the grace.
  proofs_.Close();
  stills_.Close();
  transport_.Stop(config_.stop_grace);
}

std::size_t RankingServer::BodyLimit(const HttpRequest& head) const {
  // A record is bytes whatever its Content-Type says.
  if (head.path == config_.base + "/api/records") return kMaxRecordBytes;
  if (head.path == config_.base + "/record") return kMaxRecordBytes + kFormSlack;
  if (IsJson(head)) return kMaxJsonBytes;
  return kMaxRecordBytes;
}

HttpResponse RankingServer::ErrorAnswer(int status, const HttpRequest& head) const {
  Refusal refusal = Refusal::kBadRequest;
  if (status == 408) refusal = Refusal::kTimedOut;
  if (status == 413) refusal = Refusal::kBodyTooLarge;
  if (status == 431) refusal = Refusal::kHeadersTooLarge;
  // The page's own forms get a page; everything else JSON.
  if (head.path == config_.base + "/score" || head.path == config_.base + "/record") {
    const Lang lang = FallbackLang(head);
    return MessagePage(status, RefusalText(refusal, lang), PlainFrame(config_.base, lang));
  }
  return RefusalJson(refusal);
}

PageFrame RankingServer::Frame(const std::string& path, const HttpHeaders& query, Lang lang,
                               std::optional<Period> feed_period) const {
  PageFrame frame;
  frame.base = config_.base;
  frame.lang = lang;
  frame.switch_href = WithParam(path, query, "lang", TextsOf(lang).switch_code);
  HttpHeaders plain = query;
  std::erase_if(plain, [](const auto& field) { return field.first == "format" || field.first == "added"; });
  frame.json_href = WithParam(path, plain, "format", "json");
  // A board's feeds are its period's; other pages announce all time's.
  const std::string feed =
      config_.base + "/feed.atom?" +
      (feed_period ? "period=" + std::string(PeriodName(*feed_period)) + "&" : std::string()) +
      "lang=" + std::string(TextsOf(lang).code);
  frame.feed_href = feed;
  frame.proven_feed_href = feed + "&proven=1";
  return frame;
}

HttpResponse RankingServer::FormPage(const HttpRequest& req, Lang lang, bool as_json, const Outcome* outcome,
                                     const std::string* typed_name, const std::string* record_name) {
  // A form's answer shows the first page of all time; a board's own
  // request says which period and page (checked by Board before).
  const HttpHeaders query = outcome != nullptr ? HttpHeaders() : ParseForm(req.query);
  bool bad_cursor = false;
  const Period period = PeriodOf(query).value_or(Period::kAll);
  const std::optional<PageCursor> after = CursorOf(query, bad_cursor);
  try {
    PageView view;
    const std::string path = config_.base + "/";
    view.frame = Frame(path, query, lang, period);
    const BoardPage page = store_.Board(BoardQuery{period, NowMicros(), kRowsOnAPage, after});
    for (const PlacedEntry& e : page.entries) view.board.push_back(e.entry);
    if (!page.entries.empty()) view.first_place = page.entries.front().place;
    view.tab = TabOf(period);
    HttpHeaders kept = query;
    std::erase_if(kept, [](const auto& field) {
      return field.first == "added" || field.first == "after" || field.first == "format";
    });
    for (int i = 0; i < 3; ++i) view.period_hrefs[i] = WithParam(path, kept, "period", PeriodName(kTabs[i]));
    const std::string here = WithParam(path, kept, "period", PeriodName(period));
    if (page.next) {
      HttpHeaders with_period = kept;
      std::erase_if(with_period, [](const auto& field) { return field.first == "period"; });
      with_period.emplace_back("period", std::string(PeriodName(period)));
      view.next_href = WithParam(path, with_period, "after", EncodeCursor(*page.next));
    }
    if (after) view.first_href = here;
    if (outcome != nullptr) {
      view.tone = outcome->taken() ? PageView::Tone::kDone : PageView::Tone::kRefused;
      view.message = OutcomeText(*outcome, lang);
    } else {
      // After a form's entry went in: where it stands now.
      bool repeated = false;
      const std::string* added = OneField(query, "added", repeated);
      const auto id = added != nullptr ? ParseScore(*added) : std::nullopt;
      const auto place = id ? store_.PlaceOf(*id) : std::nullopt;
      if (place) {
        view.highlight_id = *id;
        view.tone = PageView::Tone::kDone;
        view.message = Fill(TextsOf(lang).added, {{"place", std::to_string(*place)}});
      }
    }
    if (typed_name != nullptr) view.typed_name = *typed_name;
    if (record_name != nullptr) view.record_name = *record_name;
    if (as_json) {
      json entries = json::array();
      for (const PlacedEntry& e : page.entries) entries.push_back(EntryJson(e.entry, e.place));
      json j{{"period", PeriodName(period)}, {"entries", std::move(entries)}};
      j["next"] = page.next ? json(EncodeCursor(*page.next)) : json(nullptr);
      return JsonAnswer(200, Dump(j));
    }
    return HttpResponse{
        outcome != nullptr ? outcome->Status() : 200, {{"Content-Type", kHtmlType}}, RenderPage(view)};
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    return RefusalPage(Refusal::kStoreDown, config_.base, lang);
  }
}

HttpResponse RankingServer::FormAnswer(const HttpRequest& req, Lang lang, const Outcome& out,
                                       const std::string* typed_name, const std::string* record_name) {
  if (out.taken()) {
    return HttpResponse{303,
                        {{"Location", config_.base + "/?added=" + std::to_string(out.id) +
                                          "&lang=" + std::string(TextsOf(lang).code) + "#added"}},
                        ""};
  }
  HttpResponse res = FormPage(req, lang, false, &out, typed_name, record_name);
  if (const int wait = RetryAfter(*out.refusal))
    res.headers.emplace_back("Retry-After", std::to_string(wait));
  return res;
}

void RankingServer::Handle(HttpRequest req, HttpTransport::Respond respond) {
  // Each address, the method it answers and who answers it. Those that read
  // or write the board run on the pool, off the network thread.
  using Endpoint = void (RankingServer::*)(HttpRequest, HttpTransport::Respond);
  struct Route {
    std::string path;
    bool post;
    bool on_pool;
    Endpoint endpoint;
  };
  const std::string& base = config_.base;
  const Route routes[] = {
      {"/healthz", false, false, &RankingServer::Health},
      {base + "/ranking.css", false, false, &RankingServer::Style},
      {base + "/favicon.png", false, false, &RankingServer::Favicon},
      {base + "/feed.atom", false, true, &RankingServer::Feed},
      {base + "/players", false, true, &RankingServer::Players},
      {base, false, true, &RankingServer::Board},
      {base + "/", false, true, &RankingServer::Board},
      {base + "/api/top", false, true, &RankingServer::TopApi},
      {base + "/api/scores", true, true, &RankingServer::ScoresApi},
      {base + "/api/records", true, true, &RankingServer::RecordsApi},
      {base + "/score", true, true, &RankingServer::ScoreForm},
      {base + "/record", true, true, &RankingServer::RecordForm},
  };
  // An entry's page and files, and the viewer's files, by the rest of
  // their address.
  const struct {
    std::string prefix;
    bool on_pool;
    Endpoint endpoint;
  } families[] = {
      {base + "/games/", true, &RankingServer::Game},
      {base + "/players/", true, &RankingServer::Player},
      {base + "/viewer/", false, &RankingServer::Viewer},
  };
  for (const auto& family : families) {
    if (!req.path.starts_with(family.prefix)) continue;
    if (req.method != "GET" && req.method != "HEAD") {
      HttpResponse res = RefusalJson(Refusal::kMethodNotAllowed);
      res.headers.emplace_back("Allow", "GET, HEAD");
      return respond(std::move(res));
    }
    if (!family.on_pool) return (this->*family.endpoint)(std::move(req), std::move(respond));
    return boost::asio::post(pool_, [this, endpoint = family.endpoint, req = std::move(req),
                                     respond = std::move(respond)]() mutable {
      (this->*endpoint)(std::move(req), std::move(respond));
    });
  }
  for (const Route& route : routes) {
    if (req.path != route.path) continue;
    const bool allowed = route.post ? req.method == "POST" : (req.method == "GET" || req.method == "HEAD");
    if (!allowed) {
      HttpResponse res = RefusalJson(Refusal::kMethodNotAllowed);
      res.headers.emplace_back("Allow", route.post ? "POST" : "GET, HEAD");
      return respond(std::move(res));
    }
    if (!route.on_pool) return (this->*route.endpoint)(std::move(req), std::move(respond));
    return boost::asio::post(pool_, [this, endpoint = route.endpoint, req = std::move(req),
                                     respond = std::move(respond)]() mutable {
      (this->*endpoint)(std::move(req), std::move(respond));
    });
  }
  respond(RefusalJson(Refusal::kNotFound));
}

void RankingServer::Health(HttpRequest, HttpTransport::Respond respond) {
  respond(HttpResponse{200, {{"Content-Type", "text/plain; charset=utf-8"}}, "ok"});
}

void RankingServer::Style(HttpRequest, HttpTransport::Respond respond) {
  respond(HttpResponse{200,
                       {{"Content-Type", "text/css; charset=utf-8"}, {"Cache-Control", "max-age=3600"}},
                       std::string(StyleSheet())});
}

void RankingServer::Board(HttpRequest req, HttpTransport::Respond respond) {
  const HttpHeaders query = ParseForm(req.query);
  const auto lang = PageLang(req, query);
  const auto as_json = WantsJson(query);
  bool bad_cursor = false;
  CursorOf(query, bad_cursor);
  if (!lang || !as_json || !PeriodOf(query) || bad_cursor)
    return respond(Tagged(req, RefusalPage(Refusal::kBadQuery, config_.base, FallbackLang(req))));
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now()))
    return respond(Tagged(req, RefusalPage(Refusal::kTooManyViews, config_.base, *lang)));
  respond(Tagged(req, FormPage(req, *lang, *as_json, nullptr, nullptr, nullptr)));
}

void RankingServer::Feed(HttpRequest req, HttpTransport::Respond respond) {
  const HttpHeaders query = ParseForm(req.query);
  const auto lang = PageLang(req, query);
  bool repeated = false;
  const std::string* proven = OneField(query, "proven", repeated);
  const auto period = PeriodOf(query);
  if (!lang || !period || repeated || (proven != nullptr && *proven != "1" && *proven != "0")) {
    return respond(Tagged(req, RefusalPage(Refusal::kBadQuery, config_.base, FallbackLang(req))));
  }
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now()))
    return respond(Tagged(req, RefusalPage(Refusal::kTooManyViews, config_.base, *lang)));
  try {
    FeedView view;
    view.base = config_.base;
    view.origin = config_.origin;
    view.lang = *lang;
    view.proven_only = proven != nullptr && *proven == "1";
    view.key = std::string(view.proven_only ? "proven-" : "") + std::string(PeriodName(*period));
    view.self_href = WithParam(config_.base + "/feed.atom", query, "", "");
    view.alternate_href = config_.base + "/?period=" + std::string(PeriodName(*period)) +
                          "&lang=" + std::string(TextsOf(*lang).code);
    for (PlacedEntry& e : store_.Recent(*period, NowMicros(), view.proven_only, kRowsOnAPage))
      view.entries.push_back(std::move(e.entry));
    respond(Tagged(req, HttpResponse{200, {{"Content-Type", kAtomType}}, RenderAtom(view)}));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    respond(RefusalPage(Refusal::kStoreDown, config_.base, *lang));
  }
}

void RankingServer::TopApi(HttpRequest req, HttpTransport::Respond respond) {
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now()))
    return respond(RefusalJson(Refusal::kTooManyViews));
  std::int64_t limit = 10;
  bool repeated = false;
  const HttpHeaders query = ParseForm(req.query);
  if (const std::string* text = OneField(query, "limit", repeated)) {
    const auto value = ParseScore(*text);
    if (repeated || !value || *value < 1 || *value > 100) return respond(RefusalJson(Refusal::kBadLimit));
    limit = *value;
  }
  std::optional<Period> period;
  if (OneField(query, "period", repeated) != nullptr) {
    period = PeriodOf(query);
    if (!period) return respond(RefusalJson(Refusal::kBadQuery));
  }
  try {
    if (period) {
      // A period's board: the same entries' form, with their places on it.
      json entries = json::array();
      for (const PlacedEntry& e : store_.Board(BoardQuery{*period, NowMicros(), limit, std::nullopt}).entries)
        entries.push_back(EntryJson(e.entry, e.place));
      return respond(JsonAnswer(200, Dump(json{{"entries", std::move(entries)}})));
    }
    json entries = json::array();
    std::int64_t place = 0;
    for (const Entry& e : store_.Top(limit)) entries.push_back(EntryJson(e, ++place));
    respond(JsonAnswer(200, Dump(json{{"entries", std::move(entries)}})));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    respond(RefusalJson(Refusal::kStoreDown));
  }
}

void RankingServer::ScoresApi(HttpRequest req, HttpTransport::Respond respond) {
  std::string name, score, pass;
  TypedFields fields;
  HttpHeaders form;
  if (IsJson(req)) {
    // A plain (sorted) object: its cost grows with its size times the
    // logarithm of its keys, never with their square.
    const nlohmann::json j = nlohmann::json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return respond(RefusalJson(Refusal::kNotJsonObject));
    const auto field = [&](const char* key, bool numbers, std::string& text) -> const std::string* {
      const auto it = j.find(key);
      if (it == j.end()) return nullptr;
      text = AsText(*it, numbers);
      return &text;
    };
    fields.name = field("name", false, name);
    fields.score = field("score", true, score);
    fields.pass = field("pass", true, pass);
  } else {
    const std::string* type = req.Header("content-type");
    if (type == nullptr || !type->starts_with("application/x-www-form-urlencoded")) {
      return respond(RefusalJson(Refusal::kNotFormOrJson));
    }
    form = ParseForm(req.body);
    fields = TypedFieldsOf(form);
  }
  respond(OutcomeJson(submissions_.Typed(ClientOf(req), fields)));
}

void RankingServer::RecordsApi(HttpRequest req, HttpTransport::Respond respond) {
  const HttpHeaders query = ParseForm(req.query);
  bool repeated = false;
  const std::string* name = OneField(query, "name", repeated);
  // A program that sends a player's records (potamop-send) shows the
  // refusal as it comes: in Japanese when Accept-Language asks for it, else
  // in English as every JSON answer.
  const std::string* accept = req.Header("accept-language");
  const bool japanese = accept != nullptr && LangFromAcceptLanguage(*accept) == Lang::kJapanese;
  submissions_.Record(
      ClientOf(req), name, repeated, std::move(req.body),
      [japanese, respond = std::move(respond)](const Outcome& out) { respond(OutcomeJson(out, japanese)); });
}

void RankingServer::ScoreForm(HttpRequest req, HttpTransport::Respond respond) {
  const HttpHeaders form = ParseForm(req.body);
  const TypedFields fields = TypedFieldsOf(form);
  // The page's form says its language in a field of its own.
  bool repeated = false;
  Lang lang = FallbackLang(req);
  if (const std::string* code = OneField(form, "lang", repeated)) LangFromCode(*code, lang);
  respond(FormAnswer(req, lang, submissions_.Typed(ClientOf(req), fields), fields.name, nullptr));
}

void RankingServer::RecordForm(HttpRequest req, HttpTransport::Respond respond) {
  const std::string* type = req.Header("content-type");
  const auto parts = ParseMultipart(type != nullptr ? *type : std::string(), req.body);
  const FormPart* name = nullptr;
  const FormPart* record = nullptr;
  const FormPart* lang_part = nullptr;
  bool repeated = false;
  if (parts) {
    for (const FormPart& part : *parts) {
      if (part.name == "lang") lang_part = &part;
      const FormPart** slot = part.name == "name" ? &name : part.name == "record" ? &record : nullptr;
      if (slot == nullptr) continue;
      if (*slot != nullptr) repeated = true;
      *slot = &part;
    }
  }
  // The name goes back to the form after a refusal.
  auto shown = name != nullptr ? std::make_shared<std::string>(name->content) : nullptr;
  const bool has_record =
      record != nullptr && (!record->content.empty() || (record->filename && !record->filename->empty()));
  // The page's form says its language in a field of its own.
  Lang lang = FallbackLang(req);
  if (lang_part != nullptr) LangFromCode(lang_part->content, lang);
  if (!has_record)
    return respond(FormAnswer(req, lang, Outcome::Refused(Refusal::kNoRecord), nullptr, shown.get()));
  std::string bytes = record->content;
  req.body.clear();
  auto kept = std::make_shared<HttpRequest>(std::move(req));
  submissions_.Record(ClientOf(*kept), shown.get(), repeated, std::move(bytes),
                      [this, kept, shown, lang, respond = std::move(respond)](const Outcome& out) {
                        respond(FormAnswer(*kept, lang, out, nullptr, shown.get()));
                      });
}

void RankingServer::Game(HttpRequest req, HttpTransport::Respond respond) {
  const std::string_view rest = std::string_view(req.path).substr(config_.base.size() + 7);  // "/games/"
  // An escaped address names nothing here, whatever it decodes to.
  const auto address = req.raw_path == req.path ? ParseGameAddress(rest) : std::nullopt;
  const bool page = rest.find('.') == std::string_view::npos;
  const HttpHeaders query = ParseForm(req.query);
  const auto lang = PageLang(req, query);
  const auto as_json = WantsJson(query);
  const auto refused = [&](Refusal refusal) {
    return page ? Tagged(req, RefusalPage(refusal, config_.base, lang.value_or(FallbackLang(req))))
                : RefusalJson(refusal);
  };
  if (!address) return respond(refused(Refusal::kNotFound));
  if (page && (!lang || !as_json)) return respond(refused(Refusal::kBadQuery));
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now())) return respond(refused(Refusal::kTooManyViews));
  const std::int64_t id = address->id;
  try {
    switch (address->kind) {
      case GameAddress::Kind::kPage: {
        std::optional<EntryDetail> entry = store_.Find(id);
        if (!entry) return respond(refused(Refusal::kNotFound));
        if (*as_json) {
          const Entry& e = entry->entry;
          json j{{"id", e.id},       {"place", entry->place},  {"name", e.name},
                 {"score", e.score}, {"verified", e.verified}, {"submitted", IsoTime(e.submitted_us)}};
          if (e.verified) {
            j["frames"] = entry->frames;
            j["digest"] = entry->digest;
          }
          return respond(Tagged(req, JsonAnswer(200, Dump(j))));
        }
        EntryView view{Frame(config_.base + "/games/" + std::to_string(id), query, *lang), config_.origin,
                       std::move(*entry), !web::ViewerFiles().empty()};
        return respond(Tagged(req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderEntryPage(view)}));
      }
      case GameAddress::Kind::kRecord: {
        std::optional<std::string> bytes = store_.RecordBytes(id);
        if (!bytes) return respond(refused(Refusal::kNotFound));
        HttpResponse res = BytesAnswer(std::move(*bytes), "application/octet-stream");
        res.headers.emplace_back("Content-Disposition",
                                 "attachment; filename=\"potamop-" + std::to_string(id) + ".pmr\"");
        return respond(std::move(res));
      }
      case GameAddress::Kind::kUnpacked: {
        const std::optional<std::string> bytes = store_.RecordBytes(id);
        if (!bytes) return respond(refused(Refusal::kNotFound));
        std::string reason;
        std::optional<std::string> unpacked = records::UnpackRecordFile(*bytes, records::kMaxFrames, reason);
        if (!unpacked) {
          std::fprintf(stderr, "potamop-ranking: entry %lld's record cannot be read: %s\n",
                       static_cast<long long>(id), reason.c_str());
          return respond(refused(Refusal::kNotFound));
        }
        return respond(BytesAnswer(std::move(*unpacked), "application/octet-stream"));
      }
      case GameAddress::Kind::kStill: {
        if (const auto png = stills_.Kept(id)) return respond(BytesAnswer(*png, "image/png"));
        std::optional<std::string> bytes = store_.RecordBytes(id);
        if (!bytes) return respond(refused(Refusal::kNotFound));
        return stills_.Draw(id, std::move(*bytes), [respond = std::move(respond)](Stills::Answer answer) {
          switch (answer.outcome) {
            case Stills::Outcome::kDrawn:
              return respond(BytesAnswer(*answer.png, "image/png"));
            case Stills::Outcome::kBusy:
              return respond(RefusalJson(Refusal::kStillsBusy));
            case Stills::Outcome::kNoTypeface:
              return respond(RefusalJson(Refusal::kNoTypeface));
            case Stills::Outcome::kUnreadable:
              return respond(RefusalJson(Refusal::kNotFound));
            case Stills::Outcome::kShuttingDown:
              return respond(RefusalJson(Refusal::kShuttingDown));
          }
        });
      }
    }
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    return respond(refused(Refusal::kStoreDown));
  }
}

void RankingServer::Player(HttpRequest req, HttpTransport::Respond respond) {
  // The name as the path gives it, percent-decoded; a name no entry could
  // have is no page.
  const std::string name = req.path.substr(config_.base.size() + 9);  // "/players/"
  const HttpHeaders query = ParseForm(req.query);
  const auto lang = PageLang(req, query);
  const auto as_json = WantsJson(query);
  bool bad_cursor = false;
  const std::optional<PageCursor> after = CursorOf(query, bad_cursor);
  const Lang shown = lang.value_or(FallbackLang(req));
  if (!IsValidName(name)) return respond(Tagged(req, RefusalPage(Refusal::kNotFound, config_.base, shown)));
  if (!lang || !as_json || bad_cursor)
    return respond(Tagged(req, RefusalPage(Refusal::kBadQuery, config_.base, shown)));
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now()))
    return respond(Tagged(req, RefusalPage(Refusal::kTooManyViews, config_.base, *lang)));
  try {
    const PlayerStats stats = store_.PlayerSummary(name);
    const PlayerPage page = store_.PlayerEntries(name, kRowsOnAPage, after);
    const std::string path = config_.base + "/players/" + EscapeUrl(name);
    std::string next;
    if (page.next) {
      HttpHeaders kept = query;
      std::erase_if(kept, [](const auto& field) { return field.first == "format"; });
      next = WithParam(path, kept, "after", EncodeCursor(*page.next));
    }
    if (*as_json) {
      json entries = json::array();
      for (const PlacedEntry& e : page.entries) entries.push_back(EntryJson(e.entry, e.place));
      json j{{"name", name}, {"entries", stats.entries}, {"proven", stats.proven}};
      j["best"] = stats.best ? json(*stats.best) : json(nullptr);
      j["page"] = std::move(entries);
      j["next"] = page.next ? json(EncodeCursor(*page.next)) : json(nullptr);
      return respond(Tagged(req, JsonAnswer(200, Dump(j))));
    }
    PlayerView view;
    view.frame = Frame(path, query, *lang);
    view.name = name;
    view.count = stats.entries;
    view.proven_count = stats.proven;
    view.best = stats.best.value_or(0);
    for (const PlacedEntry& e : page.entries) view.entries.push_back(e.entry);
    view.next_href = next;
    respond(Tagged(req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderPlayerPage(view)}));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    respond(RefusalPage(Refusal::kStoreDown, config_.base, *lang));
  }
}

void RankingServer::Players(HttpRequest req, HttpTransport::Respond respond) {
  const HttpHeaders query = ParseForm(req.query);
  const auto lang = PageLang(req, query);
  const auto as_json = WantsJson(query);
  bool repeated = false;
  const std::string* prefix = OneField(query, "prefix", repeated);
  // The start of a name is text as a name is.
  if (!lang || !as_json || repeated || prefix == nullptr || !IsValidName(*prefix))
    return respond(Tagged(req, RefusalPage(Refusal::kBadQuery, config_.base, FallbackLang(req))));
  if (!views_.Allow(ClientOf(req), RateLimit::Clock::now()))
    return respond(Tagged(req, RefusalPage(Refusal::kTooManyViews, config_.base, *lang)));
  try {
    SearchView view;
    view.names = store_.NamesStartingWith(*prefix, kRowsOnAPage);
    if (*as_json) return respond(Tagged(req, JsonAnswer(200, Dump(json{{"names", view.names}}))));
    view.frame = Frame(config_.base + "/players", query, *lang);
    view.prefix = *prefix;
    respond(Tagged(req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderSearchPage(view)}));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    respond(RefusalPage(Refusal::kStoreDown, config_.base, *lang));
  }
}

void RankingServer::Viewer(HttpRequest req, HttpTransport::Respond respond) {
  const std::string_view name = std::string_view(req.path).substr(config_.base.size() + 8);  // "/viewer/"
  if (req.raw_path == req.path) {
    for (const web::File& file : web::ViewerFiles()) {
      if (file.name != name) continue;
      return respond(HttpResponse{
          200,
          {{"Content-Type", std::string(file.content_type)}, {"Cache-Control", "public, max-age=3600"}},
          std::string(file.bytes)});
    }
  }
  respond(RefusalJson(Refusal::kNotFound));
}

void RankingServer::Favicon(HttpRequest, HttpTransport::Respond respond) {
  respond(HttpResponse{200,
                       {{"Content-Type", "image/png"}, {"Cache-Control", "public, max-age=86400"}},
                       std::string(FaviconPng())});
}

}  // namespace potamop::ranking
