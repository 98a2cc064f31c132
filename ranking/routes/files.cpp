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
  PlayView view{Frame(base, base + "/play", asked.query, *lang), !web::ViewerFiles().empty(),
                std::string(web::FilesVersion())};
  return Plan::Now(Tagged(asked.req, HttpResponse{200, {{"Content-Type", kHtmlType}}, RenderPlayPage(view)}));
}

// The game page as an app: its name, its address, its icons.
Plan Manifest(Site& site, Asked& asked) {
  // A language the query gets wrong is no refusal here, unlike in Play: the manifest falls back to
  // the request's own.
  const Lang lang = PageLang(asked.req, asked.query).value_or(FallbackLang(asked.req));
  return Plan::Now(
      HttpResponse{200,
                   {{"Content-Type", "application/manifest+json"}, {"Cache-Control", "max-age=3600"}},
                   PlayManifest(site.config.base, lang)});
}

Plan Icon(Site&, Asked& asked) {
  for (const int pixels : {128, 256}) {
    // The whole name is compared, so potamop-128.png and potamop-256.png are the only ones
    // answered, and no size is ever read out of the address.
    if (asked.rest != "potamop-" + std::to_string(pixels) + ".png") continue;
    return Plan::Now(HttpResponse{200,
                                  {{"Content-Type", "image/png"}, {"Cache-Control", "public, max-age=86400"}},
                                  std::string(IconPng(pixels))});
  }
  return Plan::Now(RefusalJson(Refusal::kNotFound));
}

namespace {

// Whether Accept-Encoding takes `coding` (named, or by "*"), with a q-value
// above 0.
bool Accepts(const HttpRequest& req, std::string_view coding) {
  const std::string* header = req.Header("accept-encoding");
  if (header == nullptr) return false;
  std::string_view rest = *header;
  bool star = false;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    // After the last item there is no comma: substr above has taken all that was left, and
    // emptying rest ends the loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    bool zero = false;
    if (semi != std::string_view::npos) {
      std::string_view q = item.substr(semi + 1);
      while (!q.empty() && (q.front() == ' ' || q.front() == '\t')) q.remove_prefix(1);
      if (q.starts_with("q=") || q.starts_with("Q=")) {
        q.remove_prefix(2);
        // Zero is told by its characters, without parsing a number: "0" and "0.000" hold nothing
        // but zeros and dots, while "0.5" has a 5 and is accepted. An empty value does not count
        // as zero.
        zero = !q.empty() && q.find_first_not_of("0. \t") == std::string_view::npos;
      }
    }
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == coding) return !zero;
    if (lower == "*") star = !zero;
  }
  return star;
}

}  // namespace

// {base}/viewer/NAME, kept an hour; {base}/viewer/VERSION/NAME, this
// build's own set, kept for good. Brotli or gzip where the browser takes it.
// The game's service worker, which lies with the files it keeps, may look
// after the game page.
Plan Viewer(Site& site, Asked& asked) {
  std::string_view name = asked.rest;
  bool versioned = false;
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    // Another build's version is not found rather than answered with this build's bytes, because a
    // versioned answer is marked immutable and would stay in caches under the wrong version.
    if (name.substr(0, slash) != web::FilesVersion()) return Plan::Now(RefusalJson(Refusal::kNotFound));
    name.remove_prefix(slash + 1);
    versioned = true;
  }
  // A file is served only where the raw path and the path are the same text; another spelling of
  // the address falls through to not found.
  if (asked.req.raw_path == asked.req.path) {
    for (const web::File& file : web::ViewerFiles()) {
      if (file.name != name) continue;
      // 31536000 seconds are 365 days. Vary is sent with the plain bytes as well, so a cache does
      // not hand a compressed body to a browser that cannot read it.
      HttpHeaders headers{
          {"Content-Type", std::string(file.content_type)},
          {"Cache-Control", versioned ? "public, max-age=31536000, immutable" : "public, max-age=3600"},
          {"Vary", "Accept-Encoding"}};
      // A browser limits a worker to the directory of its script, here one below {base}/viewer/,
      // unless this header allows a wider scope; without it, registering the worker for
      // {base}/play would fail.
      if (name == "play-worker.js")
        headers.emplace_back("Service-Worker-Allowed", site.config.base + "/play");
      std::string_view body = file.bytes;
      // Brotli goes first when both are accepted. A file with no Brotli form goes on to gzip,
      // which each file is taken to have; with neither accepted the plain bytes go out.
      if (!file.brotli.empty() && Accepts(asked.req, "br")) {
        body = file.brotli;
        headers.emplace_back("Content-Encoding", "br");
      } else if (Accepts(asked.req, "gzip")) {
        body = file.gzip;
        headers.emplace_back("Content-Encoding", "gzip");
      }
      return Plan::Now(HttpResponse{200, std::move(headers), std::string(body)});
    }
  }
  return Plan::Now(RefusalJson(Refusal::kNotFound));
}

}  // namespace potamop::ranking
