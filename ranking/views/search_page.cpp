// The names that begin with a text, for the search box.
#include "ranking/views/layout.h"

#include <cstdio>

namespace potamop::ranking {

std::string RenderSearchPage(const SearchView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // Fill copies values as they are, so the prefix is escaped before it goes in; the finished
  // heading then serves both title and h2 and must not be escaped again.
  const std::string heading = Fill(t.search_heading, {{"prefix", EscapeHtml(view.prefix)}});
  std::string html;
  Open(html, f, heading + " — " + S(t.site), "");
  Header(html, f, true);
  html += "</header>\n<main>\n<section class=\"entry\">\n<h2>" + heading + "</h2>\n";
  if (view.names.empty()) {
    html += "<p class=\"empty\">" + S(t.search_none) + "</p>\n";
  } else {
    html += "<ul class=\"names\">\n";
    for (const std::string& n : view.names) {
      // PlayerHref gets the raw base, since its whole result is escaped here; an escaped base
      // would have its & escaped twice.
      html += "<li><a href=\"" + EscapeHtml(PlayerHref(f.base, n, f.lang)) + "\"><bdi>" + EscapeHtml(n) +
              "</bdi></a></li>\n";
    }
    html += "</ul>\n";
  }
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

}  // namespace potamop::ranking
