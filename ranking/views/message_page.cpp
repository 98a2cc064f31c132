// A page of one message, with a link back to the board.
#include "ranking/views/layout.h"

#include <cstdio>

namespace potamop::ranking {

std::string RenderMessagePage(const PageFrame& frame, const std::string& message) {
  const Texts& t = TextsOf(frame.lang);
  std::string html;
  Open(html, frame, S(t.site), "");
  Header(html, frame, true);
  html += "</header>\n<main>\n<p class=\"message refused\">" + EscapeHtml(message) + "</p>\n</main>\n";
  Footer(html, frame, false);
  return html;
}

}  // namespace potamop::ranking
