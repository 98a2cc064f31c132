// One entry's page: its facts, its record and still, the viewer where it is
// served, and a small form to report it to the operator.
#include "ranking/views/layout.h"

#include <cstdio>
#include "ranking/board/names.h"

namespace potamop::ranking {

// The head's extra tags are put together first, because Open takes them as one finished string;
// the body is then appended piece by piece. Visitor text is escaped once: the name at the top, the
// message and the report's reason where they are joined in.
std::string RenderEntryPage(const EntryView& view) {
  const PageFrame& f = view.frame;
  const Texts& w = TextsOf(f.lang);
  const EntryDetail& d = view.entry;
  const Entry& e = d.entry;
  const std::string base = EscapeHtml(f.base);
  const std::string id = std::to_string(e.id);
  // Kept raw, unlike base: it is joined to the origin, and to .png for the picture, and the whole
  // is escaped then. Starting from base would escape an ampersand twice.
  const std::string path = f.base + "/games/" + id;
  const std::string name = EscapeHtml(e.name);
  const std::string score = std::to_string(e.score);
  const std::string place = PlaceText(d.place, f.lang);
  // A typed entry gets neither picture nor download, even if has_record is set, and the viewer
  // comes only on top of a still.
  const bool still = e.verified && d.has_record;
  const bool viewer = still && view.viewer;

  // "NAME 1234 点 (12 位)" and "証明済 · 2026-12-16 18:31 JST · 1:01 (3712 フレーム)".
  // The name stands apart from the words around it, whatever it holds.
  const std::string shown = EscapeHtml(Isolated(e.name));
  // This is already HTML, since shown is escaped, so it goes into og:title and into Open without
  // another pass.
  const std::string title = shown + " " + score + S(w.points_after) + " (" + place + ")";
  // This stays plain text, unlike the title; both meta tags below escape it as they take it in.
  std::string description = S(e.verified ? w.proven_text : w.typed_text) + " · " + JapanTime(e.submitted_us);
  if (e.verified) description += " · " + GameLength(d.frames, f.lang);

  std::string head;
  head += "<meta name=\"description\" content=\"" + EscapeHtml(description) + "\">\n";
  head += "<meta property=\"og:type\" content=\"website\">\n";
  head += "<meta property=\"og:site_name\" content=\"" + S(w.site) + "\">\n";
  head += "<meta property=\"og:title\" content=\"" + title + "\">\n";
  head += "<meta property=\"og:description\" content=\"" + EscapeHtml(description) + "\">\n";
  head += "<meta property=\"og:url\" content=\"" + EscapeHtml(view.origin + path) + "\">\n";
  if (still) {
    head += "<meta property=\"og:image\" content=\"" + EscapeHtml(view.origin + path + ".png") + "\">\n";
    head += "<meta property=\"og:image:width\" content=\"320\">\n";
    head += "<meta property=\"og:image:height\" content=\"240\">\n";
  }
  if (viewer) {
    // With the version in the path, a new version gives both files new addresses, so a browser
    // does not go on using copies cached under the old ones.
    const std::string files = base + "/viewer/" + EscapeHtml(view.files_version);
    head += "<link rel=\"stylesheet\" href=\"" + files + "/viewer.css\">\n";
    head += "<script type=\"module\" src=\"" + files + "/viewer.js\"></script>\n";
  }
  std::string html;
  html.reserve(4096);
  Open(html, f, title + " — " + S(w.site), head);
  Header(html, f, true);
  html += "</header>\n<main>\n";
  // The id gives a link ending in #reported a place to land. A screen reader announces the alert
  // role at once, while status waits its turn.
  if (view.tone != PageView::Tone::kNone) {
    const bool done = view.tone == PageView::Tone::kDone;
    html += done ? "<p class=\"message done\" role=\"status\" id=\"reported\">"
                 : "<p class=\"message refused\" role=\"alert\" id=\"reported\">";
    html += EscapeHtml(view.message) + "</p>\n";
  }
  html += "<section class=\"entry ";
  html += e.verified ? "proven" : "typed";
  html += "\">\n<h2><bdi>" + name + "</bdi></h2>\n<dl class=\"facts\">\n";
  // The value is written as it stands, so a caller must pass finished HTML; without cls the dd
  // gets no class attribute.
  const auto fact = [&html](std::string_view label, const std::string& value, const char* cls = nullptr) {
    html += "<dt>" + std::string(label) + "</dt><dd";
    if (cls != nullptr) html += std::string(" class=\"") + cls + "\"";
    html += ">" + value + "</dd>\n";
  };
  fact(w.place, place, "place");
  // PlayerHref wants the raw base and the raw name. Its result is escaped once here, which also
  // turns the & of its query form into &amp;.
  fact(w.name,
       "<a href=\"" + EscapeHtml(PlayerHref(f.base, e.name, f.lang)) + "\"><bdi>" + name + "</bdi></a>");
  fact(w.score, score, "score");
  fact(w.kind, Badge(e.verified, w));
  fact(w.when, TimeElement(e.submitted_us));
  if (e.verified) {
    fact(w.length, GameLength(d.frames, f.lang));
    fact(w.digest, "<code>" + EscapeHtml(d.digest) + "</code>");
  }
  html += "</dl>\n";
  if (still) {
    html += "<div id=\"viewer\" data-base=\"" + base + "\" data-id=\"" + id + "\" data-frames=\"" +
            std::to_string(d.frames) + "\" data-digest=\"" + EscapeHtml(d.digest) + "\" data-lang=\"" +
            S(w.code) + "\">";
    // The picture sits inside the viewer's div whether or not the script was loaded, so the page
    // shows it either way. It is drawn at twice the 320 by 240 given in the head.
    html += "<img id=\"still\" src=\"" + base + "/games/" + id +
            ".png\" width=\"640\" height=\"480\" alt=\"" + S(w.still_alt) + shown + " " + score +
            S(w.points_after) + "\"></div>\n";
    html += "<p class=\"download\"><a href=\"" + base + "/games/" + id + ".pmr\" download=\"potamop-" + id +
            ".pmr\">" + S(w.download) + "</a></p>\n";
  } else {
    // There are two ways to get here: a verified entry without its record, or a typed score.
    html += "<p class=\"note\">" + S(e.verified ? w.no_record : w.typed_note) + "</p>\n";
  }
  // Open when the form's last sending was refused, so that its words show.
  html += "<details class=\"report\"";
  if (view.tone == PageView::Tone::kRefused) html += " open";
  // The reason typed before is put back into the box, escaped so that a < in it cannot end the
  // textarea early.
  html += "><summary>" + S(w.report_summary) + "</summary>\n<form method=\"post\" action=\"" + base +
          "/games/" + id + "/report\">\n<input type=\"hidden\" name=\"lang\" value=\"" + S(w.code) +
          "\">\n<p class=\"hint\">" + S(w.report_hint) + "</p>\n<label>" + S(w.report_reason) +
          "<textarea name=\"reason\" rows=\"3\" maxlength=\"500\" required>" +
          EscapeHtml(view.report_reason) + "</textarea></label>\n<button type=\"submit\">" +
          S(w.report_send) + "</button>\n</form>\n</details>\n";
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

}  // namespace potamop::ranking
