// The addresses that read nothing from the board: the health check, the
// style sheet, the tab's icon, the game page and the viewer's and the
// game's files.
#include "web/files.h"
#include "ranking/routes/links.h"
#include "ranking/routes/query.h"
#include "ranking/routes/site.h"
#include "ranking/views/favicon.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

Plan Health(Site&, Asked&) {
  return Plan::Now(HttpResponse{200, {{"Content-Type", "text/plain; charset=utf-8"}}, "ok"});
}

Plan Style(Site&, Asked&) {
  return Plan::Now(
      HttpResponse{200,
                   {{"Content-Type", "text/css; charset=utf-8"}, {"Cache-Control", "max-age=3600"}},
                   std::string(StyleSheet())});
}

Plan Favicon(Site&, Asked&) {
  return Plan::Now(HttpResponse{200,
                                {{"Content-Type", "image/png"}, {"Cache-Control", "public, max-age=86400"}},
                                std::string(FaviconPng())});
}

Plan Play(Site& site, Asked& asked) {
  const std::string& base = site.config.base;
  const auto lang = PageLang(asked.req, asked.query);
  if (!lang)
    return Plan::Now(Tagged(asked.req, RefusalPage(Refusal::kBadQuery, base, FallbackLang(asked.req))));
  PlayView view{Frame(base, base + "/play", asked.query, *lang), !web::ViewerFiles().empty()};
  return Plan::Now(Tagged(asked.req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderPlayPage(view)}));
}

Plan Viewer(Site&, Asked& asked) {
  if (asked.req.raw_path == asked.req.path) {
    for (const web::File& file : web::ViewerFiles()) {
      if (file.name != asked.rest) continue;
      return Plan::Now(HttpResponse{
          200,
          {{"Content-Type", std::string(file.content_type)}, {"Cache-Control", "public, max-age=3600"}},
          std::string(file.bytes)});
    }
  }
  return Plan::Now(RefusalJson(Refusal::kNotFound));
}

}  // namespace potamop::ranking
