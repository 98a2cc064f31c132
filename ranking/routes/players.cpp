// The players' addresses: one name's page of entries, and the names that
// begin with a text.
#include "ranking/routes/links.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
#include "ranking/submissions/checks.h"
#include "ranking/views/json.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

Plan Player(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const std::string& base = site.config.base;
  // The name as the path gives it, percent-decoded; a name no entry could
  // have is no page.
  const std::string& name = asked.rest;
  const auto lang = PageLang(req, asked.query);
  const auto as_json = WantsJson(asked.query);
  bool bad_cursor = false;
  const std::optional<PageCursor> after = CursorOf(asked.query, bad_cursor);
  const Lang shown = lang.value_or(FallbackLang(req));
  if (!IsValidName(name)) return Plan::Now(Tagged(req, RefusalPage(Refusal::kNotFound, base, shown)));
  if (!lang || !as_json || bad_cursor)
    return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, base, shown)));
  return Plan{
      std::nullopt, RefusalForm{true, *lang, false},
      [&site, &asked, lang = *lang, json = *as_json, after](const Respond& respond) {
        const std::string& name = asked.rest;
        const PlayerStats stats = site.store.PlayerSummary(name);
        const PlayerPage page = site.store.PlayerEntries(name, kRowsOnAPage, after);
        if (json) return respond(Tagged(asked.req, JsonAnswer(200, PlayerJson(name, stats, page))));
        // A name of dots has its page by the query: in a path a browser would
        // take it for a step up.
        HttpHeaders query = asked.query;
        std::string path = site.config.base + "/players/" + EscapeUrl(name);
        if (IsDotSegment(name)) {
          path = site.config.base + "/players";
          std::erase_if(query, [](const auto& field) { return field.first == "name"; });
          query.emplace_back("name", name);
        }
        PlayerView view;
        view.frame = Frame(site.config.base, path, query, lang);
        view.name = name;
        view.count = stats.entries;
        view.proven_count = stats.proven;
        view.best_proven = stats.best_proven;
        view.best_typed = stats.best_typed;
        for (const PlacedEntry& e : page.entries) view.entries.push_back(e.entry);
        if (page.next) {
          HttpHeaders kept = query;
          std::erase_if(kept, [](const auto& field) { return field.first == "format"; });
          view.next_href = WithParam(path, kept, "after", EncodeCursor(*page.next));
        }
        respond(Tagged(asked.req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderPlayerPage(view)}));
      }};
}

Plan Players(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const auto lang = PageLang(req, asked.query);
  const auto as_json = WantsJson(asked.query);
  bool repeated = false;
  const std::string* prefix = OneField(asked.query, "prefix", repeated);
  // One name's page by its name as a parameter (the names "." and "..").
  bool name_repeated = false;
  if (const std::string* name = OneField(asked.query, "name", name_repeated);
      name != nullptr && prefix == nullptr) {
    if (name_repeated)
      return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, site.config.base, FallbackLang(req))));
    asked.rest = *name;
    return Player(site, asked);
  }
  // The start of a name is text as a name is.
  if (!lang || !as_json || repeated || prefix == nullptr || !IsValidName(*prefix))
    return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, site.config.base, FallbackLang(req))));
  return Plan{
      std::nullopt, RefusalForm{true, *lang, false},
      [&site, &asked, lang = *lang, json = *as_json, prefix = *prefix](const Respond& respond) {
        SearchView view;
        view.names = site.store.NamesStartingWith(prefix, kRowsOnAPage);
        if (json) return respond(Tagged(asked.req, JsonAnswer(200, NamesJson(view.names))));
        view.frame = Frame(site.config.base, site.config.base + "/players", asked.query, lang);
        view.prefix = prefix;
        respond(Tagged(asked.req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderSearchPage(view)}));
      }};
}

}  // namespace potamop::ranking
