/*
 * Holds the parts the HTML pages are put together from, each appending to the caller's string. A
 * page calls Open, then Header, closes the header element itself, writes its main part and ends
 * with Footer; in another order the tags would not match. Addresses and names are escaped here,
 * but titles, extra head tags and a row's base must arrive already escaped.
 */
#include "ranking/views/layout.h"

#include <cstdio>

namespace potamop::ranking {

// The copy is needed because a string_view cannot be joined to a string with + in C++20 and
// before.
std::string S(std::string_view v) { return std::string(v); }

// A time as the pages show it, with its UTC instant for machines.
std::string TimeElement(std::int64_t micros) {
  // One instant is written twice: 2026-12-16T09:31:05Z in the attribute reads 2026-12-16 18:31 JST
  // on the page.
  return "<time datetime=\"" + IsoTime(micros) + "\">" + JapanTime(micros) + "</time>";
}

std::string Badge(bool proven, const Texts& t) {
  return proven ? "<span class=\"badge proven\">&#10004; " + S(t.proven_text) + "</span>"
                : "<span class=\"badge typed\">" + S(t.typed_text) + "</span>";
}

// <!DOCTYPE> to the end of <header>: title, icon, style, the other forms
// of the page, the site's name and the language switch.
void Open(std::string& html, const PageFrame& f, const std::string& title, const std::string& head_extra) {
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  html += "<!DOCTYPE html>\n<html lang=\"" + S(t.code) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>" + title + "</title>\n";
  // The extra tags come before the site's style sheet, so where rules weigh the same, those of
  // ranking.css win over a sheet linked here. The head is left open for Header to close.
  html += head_extra;
  html += "<link rel=\"icon\" href=\"" + base + "/favicon.png\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + base + "/ranking.css\">\n";
  if (!f.json_href.empty())
    html += "<link rel=\"alternate\" type=\"application/json\" href=\"" + EscapeHtml(f.json_href) + "\">\n";
  // The flag says which kind the page's own feed is, and the other link takes the opposite title.
  // Footer makes the same choice, and the two must agree.
  const std::string_view own = f.feed_typed ? t.feed_typed : t.feed_proven;
  const std::string_view other = f.feed_typed ? t.feed_proven : t.feed_typed;
  if (!f.feed_href.empty()) {
    html += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + S(own) + "\" href=\"" +
            EscapeHtml(f.feed_href) + "\">\n";
  }
  if (!f.other_feed_href.empty()) {
    html += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + S(other) + "\" href=\"" +
            EscapeHtml(f.other_feed_href) + "\">\n";
  }
}

void Header(std::string& html, const PageFrame& f, bool back) {
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // The header element stays open after this, so that a page can add a line of its own, such as
  // the board's lead, before closing it.
  html += "</head>\n<body>\n<header>\n<p class=\"lang\"><a href=\"" + EscapeHtml(f.switch_href) +
          "\" hreflang=\"" + S(t.switch_code) + "\" lang=\"" + S(t.switch_code) + "\">" + S(t.switch_to) +
          "</a></p>\n";
  html += "<h1><span class=\"drop\" aria-hidden=\"true\"></span>" + S(t.game) + " <span class=\"sub\">" +
          S(t.site_sub) + "</span></h1>\n";
  if (back) {
    html += "<p class=\"back\"><a href=\"" + base + "/?lang=" + S(t.code) + "\">" + S(t.back) + "</a></p>\n";
  }
}

// The search box for names, the page's other forms, and the moderation log.
void AppendPageLinks(std::string& html, const std::string& first_href, const std::string& next_href,
                     const Texts& t) {
  // With neither link there is no paragraph at all, so a list that fits on one page gets no empty
  // bar.
  if (first_href.empty() && next_href.empty()) return;
  html += "<p class=\"pages\">";
  if (!first_href.empty()) html += "<a href=\"" + EscapeHtml(first_href) + "\">" + S(t.first_page) + "</a> ";
  if (!next_href.empty())
    html += "<a rel=\"next\" href=\"" + EscapeHtml(next_href) + "\">" + S(t.next_page) + "</a>";
  html += "</p>\n";
}

void Footer(std::string& html, const PageFrame& f, bool footer_note) {
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // A GET form drops any query in its action, so the language has to travel as a hidden field.
  html += "<form class=\"search\" method=\"get\" action=\"" + base + "/players\" role=\"search\">";
  html += "<input type=\"hidden\" name=\"lang\" value=\"" + S(t.code) + "\">";
  html += "<label>" + S(t.search_label) + "<input name=\"prefix\" maxlength=\"20\" required></label>";
  html += "<button type=\"submit\">" + S(t.search_button) + "</button></form>\n";
  html += "<footer>";
  if (footer_note) html += "<p>" + S(t.footer) + "</p>";
  html +=
      "<p class=\"links\"><a href=\"" + base + "/play?lang=" + S(t.code) + "\">" + S(t.play_link) + "</a> ";
  // A form of the page with an empty address is left out here, as it is in the head.
  if (!f.json_href.empty()) html += "<a href=\"" + EscapeHtml(f.json_href) + "\">" + S(t.json_link) + "</a> ";
  const std::string_view own = f.feed_typed ? t.feed_typed : t.feed_proven;
  const std::string_view other = f.feed_typed ? t.feed_proven : t.feed_typed;
  if (!f.feed_href.empty()) html += "<a href=\"" + EscapeHtml(f.feed_href) + "\">" + S(own) + "</a> ";
  if (!f.other_feed_href.empty())
    html += "<a href=\"" + EscapeHtml(f.other_feed_href) + "\">" + S(other) + "</a> ";
  html += "<a href=\"" + base + "/moderation?lang=" + S(t.code) + "\">" + S(t.moderation_link) + "</a>";
  html += "</p></footer>\n</body>\n</html>\n";
}

// One board row, kept short: a board of 100 long names stays small.
void AppendRow(std::string& html, const std::string& base, std::int64_t place, const Entry& e, bool highlight,
               const Texts& t) {
  // The base goes in as it stands and must be escaped by the caller, which saves doing it again
  // for each row.
  html += "<tr";
  if (e.verified || highlight) {  // the typed rows go bare, to keep the page small
    html += " class=\"";
    // A verified row is "proven", or "proven added" when highlighted. A typed row gets here only
    // when highlighted, hence "typed added".
    html += e.verified ? (highlight ? "proven added" : "proven") : "typed added";
    html += "\"";
  }
  // An id must be unique in a page, so at most one row may be highlighted.
  if (highlight) html += " id=\"added\"";
  html += "><td>" + std::to_string(place) + "</td><th scope=\"row\"><a href=\"" + base + "/games/" +
          std::to_string(e.id) + "\">" + EscapeHtml(e.name) + "</a></th><td>" + std::to_string(e.score) +
          "</td><td>" + S(e.verified ? t.proven_text : t.typed_text) + "</td><td>" +
          TimeElement(e.submitted_us) + "</td></tr>\n";
}

}  // namespace potamop::ranking
