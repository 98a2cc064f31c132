// The moderation log: every hide, unhide, ban and unban, newest first, with
// its time and reason. It never names the operator, and never repeats a
// banned name: a name's action reads "a name".
#include "ranking/views/layout.h"

namespace potamop::ranking {

// Writes the actions in the order given, as a table, or one line of text when there are none. The
// links to the first and next pages follow in both cases.
std::string RenderModerationPage(const ModerationView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  std::string html;
  // This is an estimate of about 300 bytes a row; a longer log only makes the string grow.
  html.reserve(4096 + view.actions.size() * 300);
  Open(html, f, S(t.moderation_heading) + " — " + S(t.site), "");
  Header(html, f, true);
  html += "</header>\n<main>\n<section class=\"entry\">\n<h2>" + S(t.moderation_heading) +
          "</h2>\n<p class=\"note\">" + S(t.moderation_lead) + "</p>\n";
  if (view.actions.empty()) {
    html += "<p class=\"empty\">" + S(t.moderation_empty) + "</p>\n";
  } else {
    html += "<div class=\"scroll\"><table class=\"log\">\n<caption>" + S(t.moderation_heading) +
            "</caption>\n<thead><tr><th scope=\"col\">" + S(t.when) + "</th><th scope=\"col\">" +
            S(t.action) + "</th><th scope=\"col\">" + S(t.target) + "</th><th scope=\"col\">" + S(t.reason) +
            "</th></tr></thead>\n<tbody>\n";
    for (const LoggedAction& a : view.actions) {
      // These two actions carry an entry id that can be linked. Any other action falls to the
      // fixed words for a name, so the name itself does not reach the page.
      const bool on_entry = a.action == Action::kHide || a.action == Action::kUnhide;
      const std::string target =
          on_entry ? "<a href=\"" + base + "/games/" + std::to_string(a.entry) + "?lang=" + S(t.code) +
                         "\">" + Fill(t.entry_numbered, {{"id", std::to_string(a.entry)}}) + "</a>"
                   : S(t.a_name);
      // The words are looked up by the action's numeric value, so action_done must keep the order
      // of the Action enum. The reason is free text: it is escaped, and bdi keeps right-to-left
      // text from reordering the row.
      html += "<tr><th scope=\"row\">" + TimeElement(a.at_us) + "</th><td>" +
              S(t.action_done[static_cast<int>(a.action)]) + "</td><td>" + target + "</td><td><bdi>" +
              EscapeHtml(a.reason) + "</bdi></td></tr>\n";
    }
    html += "</tbody>\n</table></div>\n";
  }
  AppendPageLinks(html, view.first_href, view.next_href, t);
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

}  // namespace potamop::ranking
