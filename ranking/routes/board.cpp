// The board's own addresses: its page by kind, period and page, the best
// entries for the API, and the feeds of its newest entries. Proven entries
// are the board every address shows unless it asks for typed scores.
#include "ranking/board/added.h"
#include "ranking/board/clock.h"
#include "ranking/routes/links.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
#include "ranking/submissions/checks.h"
#include "ranking/views/feeds.h"
#include "ranking/views/json.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

namespace {

// The tabs' order on the page.
int TabOf(Period period) { return period == Period::kDay ? 0 : period == Period::kWeek ? 1 : 2; }
constexpr Period kTabs[3] = {Period::kDay, Period::kWeek, Period::kAll};

}  // namespace

HttpResponse BoardAnswer(const Site& site, const Asked& asked, Lang lang, bool as_json,
                         const Outcome* outcome, const std::string* typed_name,
                         const std::string* record_name) {
  // A form's answer shows the first page of all time; a board's own
  // request says which period and page (checked by Board before).
  const HttpHeaders query = outcome != nullptr ? HttpHeaders() : asked.query;
  const std::string& base = site.config.base;
  bool bad_cursor = false;
  const Period period = PeriodOf(query).value_or(Period::kAll);
  const Kind kind = BoardKindOf(query).value_or(Kind::kProven);
  const std::optional<PageCursor> after = CursorOf(query, bad_cursor);
  PageView view;
  const std::string path = base + "/";
  view.frame = Frame(base, path, query, lang, period, kind);
  const BoardPage page = site.store.Board(BoardQuery{kind, period, NowMicros(), kRowsOnAPage, after});
  for (const PlacedEntry& e : page.entries) view.board.push_back(e.entry);
  if (!page.entries.empty()) view.first_place = page.entries.front().place;
  view.kind = kind;
  view.tab = TabOf(period);
  HttpHeaders kept = query;
  std::erase_if(kept, [](const auto& field) {
    return field.first == "added" || field.first == "after" || field.first == "format";
  });
  for (int i = 0; i < 3; ++i) view.period_hrefs[i] = WithParam(path, kept, "period", PeriodName(kTabs[i]));
  for (const Kind k : {Kind::kProven, Kind::kTyped})
    view.kind_hrefs[k == Kind::kProven ? 0 : 1] = WithParam(path, kept, "kind", KindName(k));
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
    // After a form's entry went in: where it stands now on its kind's
    // board, for the visitor whose form it was (the token of the form's
    // answer), while it is shown.
    bool repeated = false;
    const std::string* added = OneField(query, "added", repeated);
    const auto id = added != nullptr ? AddedEntry(site.store.LinkKey(), *added, NowMicros()) : std::nullopt;
    const auto entry = id ? site.store.Find(*id) : std::nullopt;
    if (entry && !entry->hidden && KindOf(entry->entry.verified) == kind) {
      const Texts& t = TextsOf(lang);
      view.highlight_id = *id;
      view.tone = PageView::Tone::kDone;
      view.message = Fill(kind == Kind::kProven ? t.added_proven : t.added_typed,
                          {{"place", std::to_string(entry->place)}});
    }
  }
  if (typed_name != nullptr) view.typed_name = ClippedName(*typed_name);
  if (record_name != nullptr) view.record_name = ClippedName(*record_name);
  if (as_json) return JsonAnswer(200, BoardJson(kind, period, page));
  return HttpResponse{
      outcome != nullptr ? outcome->Status() : 200, {{"Content-Type", kHtmlType}}, RenderPage(view)};
}

Plan Board(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const auto lang = PageLang(req, asked.query);
  const auto as_json = WantsJson(asked.query);
  bool bad_cursor = false;
  CursorOf(asked.query, bad_cursor);
  if (!lang || !as_json || !PeriodOf(asked.query) || !BoardKindOf(asked.query) || bad_cursor)
    return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, site.config.base, FallbackLang(req))));
  return Plan{std::nullopt, RefusalForm{true, *lang},
              [&site, &asked, lang = *lang, json = *as_json](const Respond& respond) {
                respond(Tagged(asked.req, BoardAnswer(site, asked, lang, json, nullptr, nullptr, nullptr)));
              }};
}

Plan Feed(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const HttpHeaders& query = asked.query;
  const auto lang = PageLang(req, query);
  bool repeated = false;
  // ?proven=1, the proven feed of before, is the proven feed still (and
  // ?proven=0 the feed without it): it cannot go with ?kind=typed.
  const std::string* proven = OneField(query, "proven", repeated);
  const auto period = PeriodOf(query);
  const auto kind = BoardKindOf(query);
  if (!lang || !period || !kind || repeated || (proven != nullptr && *proven != "1" && *proven != "0") ||
      (proven != nullptr && *proven == "1" && *kind == Kind::kTyped))
    return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, site.config.base, FallbackLang(req))));
  return Plan{
      std::nullopt, RefusalForm{true, *lang, false},
      [&site, &asked, lang = *lang, period = *period, kind = *kind](const Respond& respond) {
        const std::string& base = site.config.base;
        FeedView view;
        view.base = base;
        view.origin = site.config.origin;
        view.lang = lang;
        view.kind = kind;
        view.key = std::string(KindName(kind)) + "-" + std::string(PeriodName(period));
        view.self_href = WithParam(base + "/feed.atom", asked.query, "", "");
        view.alternate_href = base + "/?period=" + std::string(PeriodName(period)) +
                              (kind == Kind::kTyped ? "&kind=typed" : "") +
                              "&lang=" + std::string(TextsOf(lang).code);
        for (PlacedEntry& e : site.store.Recent(kind, period, NowMicros(), kRowsOnAPage))
          view.entries.push_back(std::move(e.entry));
        respond(Tagged(asked.req, HttpResponse{200, {{"Content-Type", kAtomType}}, RenderAtom(view)}));
      }};
}

Plan TopApi(Site& site, Asked& asked) {
  // The view is counted before the query is read.
  return Plan{std::nullopt, RefusalForm{}, [&site, &asked](const Respond& respond) {
                std::int64_t limit = 10;
                bool repeated = false;
                if (const std::string* text = OneField(asked.query, "limit", repeated)) {
                  const auto value = ParseScore(*text);
                  if (repeated || !value || *value < 1 || *value > 100)
                    return respond(RefusalJson(Refusal::kBadLimit));
                  limit = *value;
                }
                // Proven entries unless typed scores are asked for.
                const std::optional<Kind> kind = BoardKindOf(asked.query);
                if (!kind) return respond(RefusalJson(Refusal::kBadQuery));
                if (OneField(asked.query, "period", repeated) != nullptr) {
                  // A period's board: the same entries' form, with their places on it.
                  const std::optional<Period> period = PeriodOf(asked.query);
                  if (!period) return respond(RefusalJson(Refusal::kBadQuery));
                  const BoardPage page =
                      site.store.Board(BoardQuery{*kind, *period, NowMicros(), limit, std::nullopt});
                  return respond(JsonAnswer(200, EntriesJson(page.entries)));
                }
                respond(JsonAnswer(200, TopJson(site.store.Top(*kind, limit))));
              }};
}

}  // namespace potamop::ranking
