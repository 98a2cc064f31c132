// The board: the kinds' and the periods' tabs, what the board's kind means,
// a page of its entries, and the two forms.
#include "ranking/views/layout.h"

#include <cstdio>

namespace potamop::ranking {

// Builds the page from top to bottom in one string. Text from the view, such as the message and
// the names typed, goes through EscapeHtml before it is added.
std::string RenderPage(const PageView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // Used as an index into the headings and compared with the three period tabs, so it must be 0, 1
  // or 2.
  const int period = view.tab;
  std::string html;
  // A guess at the size that saves regrowing the string: 20 entries reserve 6144 + 4000 = 10144
  // bytes. A longer page still works.
  html.reserve(6144 + view.board.size() * 200);
  Open(html, f, S(t.site), "");
  Header(html, f, false);
  // Closes the header element that Header leaves open, so the lead stands inside it.
  html += "<p class=\"lead\">" + S(t.lead) + "</p>\n</header>\n";
  if (view.tone != PageView::Tone::kNone) {
    const bool done = view.tone == PageView::Tone::kDone;
    // The role decides how a screen reader tells of the message: "alert" interrupts for a refusal,
    // "status" waits for a pause.
    html +=
        done ? "<p class=\"message done\" role=\"status\">" : "<p class=\"message refused\" role=\"alert\">";
    html += EscapeHtml(view.message) + "</p>\n";
  }
  const bool typed = view.kind == Kind::kTyped;
  const std::string heading = S(typed ? t.typed_board_heading[period] : t.board_heading[period]);
  html += "<main>\n<section class=\"board";
  if (typed) html += " typed";
  html += "\">\n<h2>" + heading + "</h2>\n";
  // The kinds beside the periods: each a board of its own.
  const auto tabs = [&html](std::string_view label, const std::string* hrefs, const std::string_view* names,
                            int count, int current) {
    html += "<nav class=\"tabs\" aria-label=\"" + S(label) + "\"><ul>";
    for (int i = 0; i < count; ++i) {
      html += "<li><a href=\"" + EscapeHtml(hrefs[i]) + "\"";
      if (i == current) html += " aria-current=\"page\"";
      html += '>';
      html += names[i];
      html += "</a></li>";
    }
    html += "</ul></nav>\n";
  };
  // An empty first period link means a page without tabs, and leaves out both rows, the kinds'
  // too.
  if (!view.period_hrefs[0].empty()) {
    tabs(t.kinds_label, view.kind_hrefs, t.kind_tab, 2, typed ? 1 : 0);
    tabs(t.periods_label, view.period_hrefs, t.period_tab, 3, period);
  }
  html +=
      "<p class=\"about\">" + Badge(!typed, t) + " " + S(typed ? t.about_typed : t.about_proven) + "</p>\n";
  if (view.board.empty()) {
    html += "<p class=\"empty\">" + S(t.empty) + "</p>\n";
  } else {
    html += "<div class=\"scroll\"><table class=\"ranks\">\n<caption>" + heading +
            "</caption>\n<thead><tr><th scope=\"col\">" + S(t.place) + "</th><th scope=\"col\">" + S(t.name) +
            "</th><th scope=\"col\">" + S(t.score) + "</th><th scope=\"col\">" + S(t.kind) +
            "</th><th scope=\"col\">" + S(t.when) + "</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < view.board.size(); ++i) {
      const Entry& e = view.board[i];
      // Places go on from page to page: with first_place 51 the third row, i = 2, is place 53. A
      // highlight_id of 0 means no row is marked, so it cannot match an entry by chance.
      AppendRow(html, base, view.first_place + static_cast<std::int64_t>(i), e,
                view.highlight_id != 0 && e.id == view.highlight_id, t);
    }
    html += "</tbody>\n</table></div>\n";
  }
  // Outside the branch above, so it is called for an empty board too.
  AppendPageLinks(html, view.first_href, view.next_href, t);
  // Sent along by both forms, so that the request carries the language the page was shown in.
  const std::string lang_field = "<input type=\"hidden\" name=\"lang\" value=\"" + S(t.code) + "\">\n";
  // Each form is filled again with its own name, typed_name or record_name, so what was entered in
  // one does not turn up in the other. Only the second is multipart, which a form needs to send a
  // file's contents and not just its name. The pattern for pass allows a leading minus, the one
  // for score digits alone.
  html += "</section>\n<section class=\"forms\">\n<form class=\"card\" method=\"post\" action=\"" + base +
          "/score\">\n<h2>" + S(t.score_form) + "</h2>\n" + lang_field + "<label>" + S(t.name) +
          "<input name=\"name\" autocomplete=\"nickname\" required value=\"" + EscapeHtml(view.typed_name) +
          "\"></label>\n"
          "<label>Score<input name=\"score\" inputmode=\"numeric\" pattern=\"[0-9]+\" required></label>\n"
          "<label>Pass<input name=\"pass\" inputmode=\"numeric\" pattern=\"-?[0-9]+\" required></label>\n"
          "<button type=\"submit\">" +
          S(t.enter) + "</button>\n</form>\n<form class=\"card\" method=\"post\" action=\"" + base +
          "/record\" enctype=\"multipart/form-data\">\n<h2>" + S(t.record_form) + "</h2>\n" + lang_field +
          "<p class=\"hint\">" + S(t.record_hint) + "</p>\n<label>" + S(t.name) +
          "<input name=\"name\" autocomplete=\"nickname\" required value=\"" + EscapeHtml(view.record_name) +
          "\"></label>\n<label>" + S(t.record_file) +
          "<input type=\"file\" name=\"record\" accept=\".pmr\" required></label>\n"
          "<button type=\"submit\">" +
          S(t.prove) + "</button>\n</form>\n</section>\n</main>\n";
  Footer(html, f, true);
  return html;
}

}  // namespace potamop::ranking
