// The game page: the game itself in the browser, where the viewer's files
// are served; its script builds the game's area, its controls and the
// records below. Its manifest makes it an app that opens at the page.
#include <nlohmann/json.hpp>

#include "ranking/views/layout.h"

namespace potamop::ranking {

std::string RenderPlayPage(const PlayView& view) {
  const PageFrame& frame = view.frame;
  const Texts& t = TextsOf(frame.lang);
  const std::string base = EscapeHtml(frame.base);
  std::string head;
  if (view.game) {
    const std::string files = base + "/viewer/" + EscapeHtml(view.files_version);
    head += "<link rel=\"stylesheet\" href=\"" + files + "/play.css\">\n";
    head += "<script type=\"module\" src=\"" + files + "/play.js\"></script>\n";
    head += "<link rel=\"manifest\" href=\"" + base + "/play.webmanifest?lang=" + S(t.code) + "\">\n";
  }
  std::string html;
  Open(html, frame, S(t.play_title), head);
  Header(html, frame, true);
  html +=
      "</header>\n<main>\n<h2>" + S(t.play_title) + "</h2>\n<p class=\"lead\">" + S(t.play_lead) + "</p>\n";
  if (view.game) {
    html += "<section id=\"play\" data-base=\"" + base + "\" data-lang=\"" + S(t.code) +
            "\">\n<noscript><p>" + S(t.play_noscript) + "</p></noscript>\n</section>\n";
  } else {
    html += "<p class=\"message refused\">" + S(t.play_missing) + "</p>\n";
  }
  html += "</main>\n";
  Footer(html, frame, false);
  return html;
}

std::string PlayManifest(const std::string& base, Lang lang) {
  const Texts& t = TextsOf(lang);
  nlohmann::json icons = nlohmann::json::array();
  for (const char* size : {"128", "256"})
    icons.push_back({{"src", base + "/icons/potamop-" + size + ".png"},
                     {"sizes", std::string(size) + "x" + size},
                     {"type", "image/png"}});
  const nlohmann::json manifest = {
      {"name", std::string(t.play_title)},
      {"short_name", std::string(t.game)},
      {"lang", std::string(t.code)},
      {"start_url", base + "/play?lang=" + std::string(t.code)},
      {"scope", base + "/play"},
      {"display", "standalone"},
      {"background_color", "#000000"},
      {"theme_color", "#0a1230"},
      {"icons", icons},
  };
  return manifest.dump();
}

}  // namespace potamop::ranking
