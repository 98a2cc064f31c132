// The public moderation log: every action of the operator, newest first,
// 100 a page, as a page and as JSON.
#include "ranking/routes/links.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
#include "ranking/views/json.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

// Checks the query before any board read, so a bad one is refused without counting as a page view.
// What is left goes into the plan's closure, which holds `site` and `asked` by reference: both
// must outlive the call to `serve`, while the language, format and cursor are copied in.
Plan ModerationLog(Site& site, Asked& asked) {
  const HttpRequest& req = asked.req;
  const auto lang = PageLang(req, asked.query);
  const auto as_json = WantsJson(asked.query);
  bool bad_cursor = false;
  const std::optional<PageCursor> after = CursorOf(asked.query, bad_cursor);
  // `!as_json` means an unreadable format, not HTML, which is a present `false`. `lang` may be
  // empty here, hence FallbackLang.
  if (!lang || !as_json || bad_cursor)
    return Plan::Now(Tagged(req, RefusalPage(Refusal::kBadQuery, site.config.base, FallbackLang(req))));
  return Plan{std::nullopt, RefusalForm{true, *lang},
              [&site, &asked, lang = *lang, json = *as_json, after](const Respond& respond) {
                const ModerationPage page = site.store.ModerationLog(kRowsOnAPage, after);
                if (json) return respond(Tagged(asked.req, JsonAnswer(200, ModerationJson(page))));
                const std::string path = site.config.base + "/moderation";
                ModerationView view;
                view.frame = Frame(site.config.base, path, asked.query, lang);
                view.actions = page.actions;
                HttpHeaders kept = asked.query;
                // Only the HTML page gets this far, so its links to other pages drop `format` but
                // keep the other fields, `lang` among them.
                std::erase_if(kept, [](const auto& field) { return field.first == "format"; });
                if (page.next) view.next_href = WithParam(path, kept, "after", EncodeCursor(*page.next));
                if (after) view.first_href = WithParam(path, kept, "after", "");
                respond(Tagged(asked.req,
                               HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderModerationPage(view)}));
              }};
}

}  // namespace potamop::ranking
