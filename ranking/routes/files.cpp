// The addresses that read nothing from the board: the health check, the
// style sheet, the tab's icon and the viewer's files.
#include "web/files.h"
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
