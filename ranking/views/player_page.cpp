// One name's page: its entries of both kinds newest first, each marked, what
// the kinds mean, and their sums.
#include "ranking/views/layout.h"

#include <cstdio>
#include "ranking/board/names.h"

namespace potamop::ranking {

// The page is built in one string in document order: Open and Header begin it, the sums and the
// table follow, and Footer ends it. The name is needed in two forms. The heading wraps it in a bdi
// element, so escaping is enough there; a title can hold no markup, so there the name goes through
// Isolated first and is escaped after.
std::string RenderPlayerPage(const PlayerView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  const std::string name = EscapeHtml(view.name);
  std::string html;
  // Only a guess to save reallocations: 100 entries reserve 4096 + 20000 bytes, and a longer page
  // still grows as needed.
  html.reserve(4096 + view.entries.size() * 200);
  Open(html, f, S(t.player_heading) + EscapeHtml(Isolated(view.name)) + " — " + S(t.site), "");
  Header(html, f, true);
  html += "</header>\n<main>\n<section class=\"entry\">\n<h2>" + S(t.player_heading) + "<bdi>" + name +
          "</bdi></h2>\n<p class=\"note\">" + S(t.not_accounts) + "</p>\n<dl class=\"facts\">\n";
  // The test is for presence, not for the value: a best score of 0 is shown, while a name without
  // one gets no line at all.
  if (view.best_proven) {
    html += "<dt>" + S(t.best_proven) + "</dt><dd class=\"score proven\">" +
            std::to_string(*view.best_proven) + "</dd>\n";
  }
  if (view.best_typed) {
    html +=
        "<dt>" + S(t.best_typed) + "</dt><dd class=\"score\">" + std::to_string(*view.best_typed) + "</dd>\n";
  }
  html += "<dt>" + S(t.count) + "</dt><dd>" + std::to_string(view.count) + "</dd>\n";
  html += "<dt>" + S(t.proven_count) + "</dt><dd>" + std::to_string(view.proven_count) + "</dd>\n</dl>\n";
  if (view.entries.empty()) {
    html += "<p class=\"empty\">" + S(t.no_entries) + "</p>\n";
  } else {
    html += "<p class=\"about\">" + Badge(true, t) + " " + S(t.about_proven) + "<br>" + Badge(false, t) +
            " " + S(t.about_typed) + "</p>\n";
    html += "<div class=\"scroll\"><table class=\"player\">\n<caption>" + S(t.player_entries) +
            "</caption>\n<thead><tr><th scope=\"col\">" + S(t.when) + "</th><th scope=\"col\">" + S(t.score) +
            "</th><th scope=\"col\">" + S(t.kind) + "</th></tr></thead>\n<tbody>\n";
    for (const Entry& e : view.entries) {
      // The row's class and its badge both come from e.verified, so they can't disagree.
      html += "<tr class=\"";
      html += e.verified ? "proven" : "typed";
      html += "\"><th scope=\"row\"><a href=\"" + base + "/games/" + std::to_string(e.id) +
              "?lang=" + S(t.code) + "\">" + TimeElement(e.submitted_us) + "</a></th><td>" +
              std::to_string(e.score) + "</td><td>" + Badge(e.verified, t) + "</td></tr>\n";
    }
    html += "</tbody>\n</table></div>\n";
  }
  AppendPageLinks(html, {}, view.next_href, t);
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

}  // namespace potamop::ranking
