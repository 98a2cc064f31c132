/*
 * Turns view structures into whole HTML pages, each built by appending to one string. A Render
 * function calls Open, which leaves the head unfinished, then Header, which closes it and leaves
 * the header element open; it then writes the closing tag and its main part, and Footer ends the
 * document. Names, messages and addresses are escaped on the way in, while the language table's
 * texts are inserted as they stand. Nothing is kept between calls, so a page depends only on its
 * view and the table.
 */
#include "ranking/views/page.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/civil_days.h"

namespace potamop::ranking {

// Works in one pass over the input, so the & of a replacement is not escaped again: a<b becomes
// a&lt;b. Both kinds of quote are covered, which makes the result fit for attribute values as well
// as for text. Calling it twice on the same text would show the entities to the reader.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string IsoTime(std::int64_t micros) {
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  // Division rounds towards zero, so a time before 1970 with a fraction needs one second less. For
  // -1 the quotient is 0 and the remainder -1, which gives -1 and so 1969-12-31T23:59:59Z. Exactly
  // -1000000 has no remainder and stays at -1.
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  std::tm tm{};
  // The _r form fills the caller's own tm, where plain gmtime shares one buffer between threads.
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string JapanTime(std::int64_t micros) {
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  // The instant is moved by Japan's offset and then read as if it were UTC, so the server's own
  // time zone plays no part: 09:31 UTC becomes 18:31, and 20:00 UTC becomes 05:00 the next day.
  // The rounding above must come first, as in IsoTime, for both to name the same second.
  seconds += base::kJapanOffsetSeconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. Seconds are dropped, not
  // rounded.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d JST", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  return text;
}

std::string EscapeUrl(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A UTF-8 byte above 127 may be negative as a char. isalnum does not allow that, and the shift
    // below would give a wrong index into kHex.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      // Each remaining byte becomes % and two digits: E3 gives 14 and 3, so %E3, and a space gives
      // %20. A slash becomes %2F, which keeps a name within one path segment.
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

namespace {

// Table texts are string views, which + does not join to a string in C++20 and before.
std::string S(std::string_view v) { return std::string(v); }

// A time as the pages show it, with its UTC instant for machines.
std::string TimeElement(std::int64_t micros) {
  // The attribute holds the UTC instant to the second, while the visible text is Japan's time to
  // the minute.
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
  // Title and head_extra are written unescaped, so callers must pass finished HTML. The extra tags
  // stand before ranking.css, whose rules therefore win where two weigh the same.
  html += "<title>" + title + "</title>\n";
  html += head_extra;
  html += "<link rel=\"icon\" href=\"" + base + "/favicon.png\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + base + "/ranking.css\">\n";
  // An empty address means the page has no such form, and its link is left out; the feeds below
  // follow the same rule, and so does Footer.
  if (!f.json_href.empty())
    html += "<link rel=\"alternate\" type=\"application/json\" href=\"" + EscapeHtml(f.json_href) + "\">\n";
  if (!f.feed_href.empty()) {
    html += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + S(t.feed_all) + "\" href=\"" +
            EscapeHtml(f.feed_href) + "\">\n";
  }
  if (!f.proven_feed_href.empty()) {
    html += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + S(t.feed_proven) +
            "\" href=\"" + EscapeHtml(f.proven_feed_href) + "\">\n";
  }
}

void Header(std::string& html, const PageFrame& f, bool back) {
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // The language link carries both hreflang and lang, since its target and its own words are in
  // the other language. The header element is left open for the caller to add to and close.
  html += "</head>\n<body>\n<header>\n<p class=\"lang\"><a href=\"" + EscapeHtml(f.switch_href) +
          "\" hreflang=\"" + S(t.switch_code) + "\" lang=\"" + S(t.switch_code) + "\">" + S(t.switch_to) +
          "</a></p>\n";
  html += "<h1><span class=\"drop\" aria-hidden=\"true\"></span>" + S(t.game) + " <span class=\"sub\">" +
          S(t.site_sub) + "</span></h1>\n";
  // The board itself passes false, as a way back to it would lead nowhere new.
  if (back) {
    html += "<p class=\"back\"><a href=\"" + base + "/?lang=" + S(t.code) + "\">" + S(t.back) + "</a></p>\n";
  }
}

// The search box for names, and the page's other forms.
void Footer(std::string& html, const PageFrame& f, bool footer_note) {
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  html += "<form class=\"search\" method=\"get\" action=\"" + base + "/players\" role=\"search\">";
  // A GET form drops any query in its action, so the language is sent as a field of its own.
  html += "<input type=\"hidden\" name=\"lang\" value=\"" + S(t.code) + "\">";
  html += "<label>" + S(t.search_label) + "<input name=\"prefix\" maxlength=\"20\" required></label>";
  html += "<button type=\"submit\">" + S(t.search_button) + "</button></form>\n";
  html += "<footer>";
  // Only the board asks for this note; the other pages here pass false.
  if (footer_note) html += "<p>" + S(t.footer) + "</p>";
  html += "<p class=\"links\">";
  if (!f.json_href.empty()) html += "<a href=\"" + EscapeHtml(f.json_href) + "\">" + S(t.json_link) + "</a> ";
  if (!f.feed_href.empty()) html += "<a href=\"" + EscapeHtml(f.feed_href) + "\">" + S(t.feed_all) + "</a> ";
  if (!f.proven_feed_href.empty())
    html += "<a href=\"" + EscapeHtml(f.proven_feed_href) + "\">" + S(t.feed_proven) + "</a>";
  html += "</p></footer>\n</body>\n</html>\n";
}

// One board row, kept short: a board of 100 long names stays small.
void AppendRow(std::string& html, const std::string& base, std::int64_t place, const Entry& e, bool highlight,
               const Texts& t) {
  // The base must arrive escaped, since it is repeated in every row and is not escaped again here.
  // The name is escaped here.
  html += "<tr";
  if (e.verified || highlight) {  // the typed rows go bare, to keep the page small
    html += " class=\"";
    // The four cases are: verified and highlighted gives "proven added", verified alone "proven",
    // typed and highlighted "typed added", and a plain typed row does not get this far.
    html += e.verified ? (highlight ? "proven added" : "proven") : "typed added";
    html += "\"";
  }
  // The id lets an address ending in #added scroll to the row. Since ids are unique in a page,
  // only one row may be highlighted.
  if (highlight) html += " id=\"added\"";
  html += "><td>" + std::to_string(place) + "</td><th scope=\"row\"><a href=\"" + base + "/games/" +
          std::to_string(e.id) + "\">" + EscapeHtml(e.name) + "</a></th><td>" + std::to_string(e.score) +
          "</td><td>" + S(e.verified ? t.proven_text : t.typed_text) + "</td><td>" +
          TimeElement(e.submitted_us) + "</td></tr>\n";
}

}  // namespace

std::string RenderPage(const PageView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // The tab serves as an index into the headings and is compared with the tabs 0 to 2 below, so it
  // must lie within that range.
  const int period = view.tab;
  std::string html;
  // This is a starting size for the frame and forms plus about 200 bytes a row; a longer page only
  // costs another allocation.
  html.reserve(6144 + view.board.size() * 200);
  Open(html, f, S(t.site), "");
  Header(html, f, false);
  html += "<p class=\"lead\">" + S(t.lead) + "</p>\n</header>\n";
  // With kNone nothing is written. Otherwise the role decides how a screen reader treats the
  // message: a refusal is announced at once, a success when the reader is idle.
  if (view.tone != PageView::Tone::kNone) {
    const bool done = view.tone == PageView::Tone::kDone;
    html +=
        done ? "<p class=\"message done\" role=\"status\">" : "<p class=\"message refused\" role=\"alert\">";
    html += EscapeHtml(view.message) + "</p>\n";
  }
  html += "<main>\n<section class=\"board\">\n<h2>" + S(t.board_heading[period]) + "</h2>\n";
  // The first address decides for all three: when it is empty, the whole row of tabs is left out.
  if (!view.period_hrefs[0].empty()) {
    html += "<nav class=\"tabs\" aria-label=\"" + S(t.periods_label) + "\"><ul>";
    for (int i = 0; i < 3; ++i) {
      html += "<li><a href=\"" + EscapeHtml(view.period_hrefs[i]) + "\"";
      // The mark tells screen readers which tab is current, and the style sheet colours the tab by
      // the same attribute.
      if (i == period) html += " aria-current=\"page\"";
      html += ">" + S(t.period_tab[i]) + "</a></li>";
    }
    html += "</ul></nav>\n";
  }
  html += "<p class=\"legend\">" + Badge(true, t) + " " + S(t.legend_proven) + "　" + Badge(false, t) + " " +
          S(t.legend_typed) + "</p>\n";
  if (view.board.empty()) {
    html += "<p class=\"empty\">" + S(t.empty) + "</p>\n";
  } else {
    html += "<div class=\"scroll\"><table class=\"ranks\">\n<caption>" + S(t.board_heading[period]) +
            "</caption>\n<thead><tr><th scope=\"col\">" + S(t.place) + "</th><th scope=\"col\">" + S(t.name) +
            "</th><th scope=\"col\">" + S(t.score) + "</th><th scope=\"col\">" + S(t.kind) +
            "</th><th scope=\"col\">" + S(t.when) + "</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < view.board.size(); ++i) {
      const Entry& e = view.board[i];
      // Places run on from the page's first: with first_place 101, the row at index 2 is number
      // 103. A highlight_id of 0 means no highlight, so the id is compared only when it is not 0.
      AppendRow(html, base, view.first_place + static_cast<std::int64_t>(i), e,
                view.highlight_id != 0 && e.id == view.highlight_id, t);
    }
    html += "</tbody>\n</table></div>\n";
  }
  // The paragraph is written only if at least one link will stand in it; the first page has no
  // need of a first link, nor the last of a next one.
  if (!view.first_href.empty() || !view.next_href.empty()) {
    html += "<p class=\"pages\">";
    if (!view.first_href.empty())
      html += "<a href=\"" + EscapeHtml(view.first_href) + "\">" + S(t.first_page) + "</a> ";
    if (!view.next_href.empty())
      html += "<a rel=\"next\" href=\"" + EscapeHtml(view.next_href) + "\">" + S(t.next_page) + "</a>";
    html += "</p>\n";
  }
  // Both forms post to addresses without a query, so each carries this field to tell the server
  // the page's language.
  const std::string lang_field = "<input type=\"hidden\" name=\"lang\" value=\"" + S(t.code) + "\">\n";
  // Each form gets back its own name, typed_name or record_name, escaped for the value attribute,
  // so a refused sending need not be typed again. The file cannot be given back, as browsers
  // ignore a preset value there. The patterns admit digits only for the score and a leading minus
  // for the pass, but they are checked by the browser alone. The record form needs multipart
  // encoding, without which only the file's name would be sent.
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

std::string GameLength(std::int64_t frames, Lang lang) {
  // At 60 frames a second, 3712 frames make 61 whole seconds, the odd 52 frames being dropped.
  // That gives 1 minute and 1 second, written 1:01 with the seconds padded to two digits. Minutes
  // are not split into hours, so a game of 75 minutes reads 75:00.
  const std::int64_t seconds = frames / 60;
  char text[64];
  // The casts match %lld on platforms where int64_t is a plain long. The word after the number is
  // joined on outside the buffer, so its length does not matter here.
  std::snprintf(text, sizeof text, "%lld:%02lld (%lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(frames));
  return std::string(text) + S(TextsOf(lang).frames_after) + ")";
}

// The tags for the head are gathered first, because Open takes them as one string, and the facts
// follow in the body. What is shown depends on two things: whether the entry is verified, and
// whether its record is there.
std::string RenderEntryPage(const EntryView& view) {
  const PageFrame& f = view.frame;
  const Texts& w = TextsOf(f.lang);
  const EntryDetail& d = view.entry;
  const Entry& e = d.entry;
  const std::string base = EscapeHtml(f.base);
  const std::string id = std::to_string(e.id);
  // Built from the raw base, since it is joined to the origin and escaped as a whole below;
  // escaped parts would end up escaped twice.
  const std::string path = f.base + "/games/" + id;
  const std::string name = EscapeHtml(e.name);
  const std::string score = std::to_string(e.score);
  const std::string place = PlaceText(d.place, f.lang);
  // Picture, download and viewer all hang on this: a typed entry gets none of them, and a verified
  // one only with its record. The viewer also needs the view's own flag.
  const bool still = e.verified && d.has_record;
  const bool viewer = still && view.viewer;

  // "NAME 1234 点 (12 位)" and "証明済 · 2026-12-16 18:31 JST · 1:01 (3712 フレーム)".
  const std::string title = name + " " + score + S(w.points_after) + " (" + place + ")";
  // This one is plain text until the two meta tags escape it.
  std::string description = S(e.verified ? w.proven_text : w.typed_text) + " · " + JapanTime(e.submitted_us);
  if (e.verified) description += " · " + GameLength(d.frames, f.lang);

  std::string head;
  head += "<meta name=\"description\" content=\"" + EscapeHtml(description) + "\">\n";
  head += "<meta property=\"og:type\" content=\"website\">\n";
  head += "<meta property=\"og:site_name\" content=\"" + S(w.site) + "\">\n";
  head += "<meta property=\"og:title\" content=\"" + title + "\">\n";
  head += "<meta property=\"og:description\" content=\"" + EscapeHtml(description) + "\">\n";
  head += "<meta property=\"og:url\" content=\"" + EscapeHtml(view.origin + path) + "\">\n";
  // Link previews need a full address, so the origin is put in front; an entry without a picture
  // leaves the image tags out.
  if (still) {
    head += "<meta property=\"og:image\" content=\"" + EscapeHtml(view.origin + path + ".png") + "\">\n";
    head += "<meta property=\"og:image:width\" content=\"320\">\n";
    head += "<meta property=\"og:image:height\" content=\"240\">\n";
  }
  if (viewer) {
    head += "<link rel=\"stylesheet\" href=\"" + base + "/viewer/viewer.css\">\n";
    head += "<script type=\"module\" src=\"" + base + "/viewer/viewer.js\"></script>\n";
  }
  std::string html;
  html.reserve(4096);
  Open(html, f, title + " — " + S(w.site), head);
  Header(html, f, true);
  html += "</header>\n<main>\n<section class=\"entry ";
  html += e.verified ? "proven" : "typed";
  html += "\">\n<h2><bdi>" + name + "</bdi></h2>\n<dl class=\"facts\">\n";
  // Label and value are written as given, so a value must be finished HTML. The class is optional,
  // and a null pointer leaves the attribute out.
  const auto fact = [&html](std::string_view label, const std::string& value, const char* cls = nullptr) {
    html += "<dt>" + std::string(label) + "</dt><dd";
    if (cls != nullptr) html += std::string(" class=\"") + cls + "\"";
    html += ">" + value + "</dd>\n";
  };
  fact(w.place, place, "place");
  // The name is encoded for the address from its raw form, not from the escaped copy, or an &
  // would arrive as the text &amp;. The bdi element keeps a right-to-left name from reordering
  // what stands around it.
  fact(w.name, "<a href=\"" + base + "/players/" + EscapeHtml(EscapeUrl(e.name)) + "?lang=" + S(w.code) +
                   "\"><bdi>" + name + "</bdi></a>");
  fact(w.score, score, "score");
  fact(w.kind, Badge(e.verified, w));
  fact(w.when, TimeElement(e.submitted_us));
  // Length and digest depend on verification alone, so they are shown even when the record is not
  // there.
  if (e.verified) {
    fact(w.length, GameLength(d.frames, f.lang));
    fact(w.digest, "<code>" + EscapeHtml(d.digest) + "</code>");
  }
  html += "</dl>\n";
  if (still) {
    // The data attributes hand the entry's id, frame count, digest and language to scripts in the
    // page. The picture inside is written with or without a viewer.
    html += "<div id=\"viewer\" data-base=\"" + base + "\" data-id=\"" + id + "\" data-frames=\"" +
            std::to_string(d.frames) + "\" data-digest=\"" + EscapeHtml(d.digest) + "\" data-lang=\"" +
            S(w.code) + "\">";
    html += "<img id=\"still\" src=\"" + base + "/games/" + id +
            ".png\" width=\"640\" height=\"480\" alt=\"" + S(w.still_alt) + name + " " + score +
            S(w.points_after) + "\"></div>\n";
    html += "<p class=\"download\"><a href=\"" + base + "/games/" + id + ".pmr\" download=\"potamop-" + id +
            ".pmr\">" + S(w.download) + "</a></p>\n";
  } else {
    // A missing still has two causes, each with its own words: verified but without a record, or
    // typed by hand.
    html += "<p class=\"note\">" + S(e.verified ? w.no_record : w.typed_note) + "</p>\n";
  }
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

// Shows the sums for one name and then one page of its entries. The counts come from the view and
// not from the length of the list, so they can be larger than the number of rows.
std::string RenderPlayerPage(const PlayerView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  const std::string name = EscapeHtml(view.name);
  std::string html;
  html.reserve(4096 + view.entries.size() * 200);
  Open(html, f, S(t.player_heading) + name + " — " + S(t.site), "");
  Header(html, f, true);
  html += "</header>\n<main>\n<section class=\"entry\">\n<h2>" + S(t.player_heading) + "<bdi>" + name +
          "</bdi></h2>\n<p class=\"note\">" + S(t.not_accounts) + "</p>\n<dl class=\"facts\">\n";
  // Without entries there is no best score, and a 0 here would look like a real one.
  if (view.count > 0) {
    html += "<dt>" + S(t.best) + "</dt><dd class=\"score\">" + std::to_string(view.best) + "</dd>\n";
  }
  html += "<dt>" + S(t.count) + "</dt><dd>" + std::to_string(view.count) + "</dd>\n";
  html += "<dt>" + S(t.proven_count) + "</dt><dd>" + std::to_string(view.proven_count) + "</dd>\n</dl>\n";
  if (view.entries.empty()) {
    html += "<p class=\"empty\">" + S(t.no_entries) + "</p>\n";
  } else {
    html += "<div class=\"scroll\"><table class=\"player\">\n<caption>" + S(t.player_entries) +
            "</caption>\n<thead><tr><th scope=\"col\">" + S(t.when) + "</th><th scope=\"col\">" + S(t.score) +
            "</th><th scope=\"col\">" + S(t.kind) + "</th></tr></thead>\n<tbody>\n";
    for (const Entry& e : view.entries) {
      html += "<tr";
      // Typed rows stay without a class; the style sheet marks only the proven ones.
      if (e.verified) html += " class=\"proven\"";
      html += "><th scope=\"row\"><a href=\"" + base + "/games/" + std::to_string(e.id) +
              "?lang=" + S(t.code) + "\">" + TimeElement(e.submitted_us) + "</a></th><td>" +
              std::to_string(e.score) + "</td><td>" + S(e.verified ? t.proven_text : t.typed_text) +
              "</td></tr>\n";
    }
    html += "</tbody>\n</table></div>\n";
  }
  // There is only a link forwards here, and it is left out when the list has no further page.
  if (!view.next_href.empty()) {
    html += "<p class=\"pages\"><a rel=\"next\" href=\"" + EscapeHtml(view.next_href) + "\">" +
            S(t.next_page) + "</a></p>\n";
  }
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

// Lists the names found as links to their pages, or says that there are none. The heading serves
// as both title and h2.
std::string RenderSearchPage(const SearchView& view) {
  const PageFrame& f = view.frame;
  const Texts& t = TextsOf(f.lang);
  const std::string base = EscapeHtml(f.base);
  // The prefix is escaped before it is filled in, so the finished heading is HTML and must not be
  // escaped again.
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
      // The address needs the name percent-encoded, the visible text needs it HTML-escaped, and
      // both start from the raw name.
      html += "<li><a href=\"" + base + "/players/" + EscapeHtml(EscapeUrl(n)) + "?lang=" + S(t.code) +
              "\"><bdi>" + EscapeHtml(n) + "</bdi></a></li>\n";
    }
    html += "</ul>\n";
  }
  html += "</section>\n</main>\n";
  Footer(html, f, false);
  return html;
}

// The message is plain text and is escaped here. It is always styled as a refusal, so this page
// does not suit good news.
std::string RenderMessagePage(const PageFrame& frame, const std::string& message) {
  const Texts& t = TextsOf(frame.lang);
  std::string html;
  Open(html, frame, S(t.site), "");
  Header(html, frame, true);
  html += "</header>\n<main>\n<p class=\"message refused\">" + EscapeHtml(message) + "</p>\n</main>\n";
  Footer(html, frame, false);
  return html;
}

// The view points into a string literal, which lives as long as the program, so callers may keep
// it without copying. The css delimiter lets quotes and brackets stand unescaped in the sheet;
// only the closing mark with that word ends it. The class names and ids must match those written
// by the functions above, and the nth-child rules count on the column order of AppendRow: place,
// name, score, kind, time.
std::string_view StyleSheet() {
  return R"css(:root {
  --night: #0a1230; --panel: #121d46; --line: #2a3a78; --text: #e8ecff; --dim: #9aa6d6;
  --amber: #ffb000; --red: #ff3b3b; --aqua: #00ffff;
}
* { box-sizing: border-box; }
html { background: var(--night); color: var(--text); }
body { margin: 0 auto; max-width: 60rem; padding: 1rem; line-height: 1.5;
  font-family: "IPAPGothic", "IPAGothic", "Noto Sans CJK JP", sans-serif; }
h1 { color: var(--amber); font-size: 1.9rem; margin: 0.3rem 0; letter-spacing: 0.05em; }
h1 .sub { display: inline-block; color: var(--text); font-size: 1rem; font-weight: normal; }
h2 { color: var(--red); font-size: 1.15rem; margin: 0 0 0.6rem; }
.drop { display: inline-block; width: 0.7em; height: 0.7em; margin-right: 0.4em; background: var(--amber);
  border-radius: 0 50% 50% 50%; transform: rotate(45deg); }
.lead { color: var(--dim); margin: 0 0 1rem; }
.message { padding: 0.7rem 1rem; border-radius: 6px; font-weight: bold; border: 2px solid; }
.message.done { color: var(--aqua); border-color: var(--aqua); background: #06303a; }
.message.refused { color: #fff; border-color: var(--red); background: #4a1020; }
section { margin-bottom: 1.5rem; }
.board { background: var(--panel); border: 1px solid var(--line); border-radius: 8px; padding: 1rem; }
.legend { font-size: 0.85rem; color: var(--dim); }
.scroll { overflow-x: auto; }
table { width: 100%; border-collapse: collapse; }
thead th { color: var(--amber); text-align: left; font-weight: normal; border-bottom: 2px solid var(--amber);
  padding: 0.3rem; }
tbody th { text-align: left; font-weight: normal; }
.ranks thead th:first-child, .ranks thead th:nth-child(3) { text-align: right; }
td, tbody th { padding: 0.35rem 0.3rem; border-bottom: 1px solid var(--line); }
caption { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
/* The board's columns: place, name (the row's header), score, kind, time. */
.ranks td:first-child, .ranks td:nth-child(3) { text-align: right; font-variant-numeric: tabular-nums;
  white-space: nowrap; }
.ranks td:nth-child(3) { font-size: 1.15rem; }
/* A name keeps to its own cell: marks stacked on a letter are cut at the
   edge of its box instead of drawing over the rows above and below. */
.ranks tbody th { overflow-wrap: anywhere; }
.ranks tbody th > a { display: block; overflow: hidden; line-height: 1.5rem; }
.ranks td:nth-child(4), .ranks td:last-child, .player td:last-child { font-size: 0.85rem; white-space: nowrap; }
.ranks td:last-child, .player th { color: var(--dim); }
tr.proven td:nth-child(3) { color: var(--aqua); font-weight: bold; }
tr.proven td:first-child, .player tr.proven th { box-shadow: inset 4px 0 var(--aqua); }
tr.proven td:nth-child(4) { color: var(--aqua); }
tr.added td, tr.added th { background: #3a2a00; }
.badge { display: inline-block; padding: 0 0.45rem; border-radius: 4px; font-size: 0.8rem; white-space: nowrap; }
.badge.proven { color: var(--night); background: var(--aqua); font-weight: bold; }
.badge.typed { color: var(--dim); border: 1px solid var(--dim); }
.forms { display: grid; grid-template-columns: repeat(auto-fit, minmax(17rem, 1fr)); gap: 1rem; }
.card { background: var(--panel); border: 1px solid var(--line); border-top: 3px solid var(--amber);
  border-radius: 8px; padding: 1rem; }
.hint { font-size: 0.85rem; color: var(--dim); }
label { display: block; margin-bottom: 0.7rem; color: var(--amber); }
input { display: block; width: 100%; margin-top: 0.2rem; padding: 0.5rem; font-size: 1rem; color: var(--text);
  background: var(--night); border: 1px solid var(--line); border-radius: 4px; }
input:focus { outline: 2px solid var(--amber); }
a:focus-visible, button:focus-visible, input:focus-visible { outline: 3px solid var(--amber); outline-offset: 2px; }
button { width: 100%; padding: 0.6rem; font-size: 1rem; font-weight: bold; color: var(--night);
  background: var(--amber); border: 0; border-radius: 4px; cursor: pointer; }
button:hover { background: #ffc840; }
footer { color: var(--dim); font-size: 0.8rem; text-align: center; }
a { color: var(--aqua); }
.ranks tbody th a { color: inherit; text-decoration: none; }
.ranks tbody th a:hover, .ranks tbody th a:focus { text-decoration: underline; }
.lang { float: right; margin: 0.4rem 0; }
.tabs ul { display: flex; flex-wrap: wrap; gap: 0.4rem; list-style: none; margin: 0 0 0.6rem; padding: 0; }
.tabs a { display: inline-block; padding: 0.3rem 0.9rem; border: 1px solid var(--line); border-radius: 4px; }
.tabs a[aria-current] { color: var(--night); background: var(--amber); font-weight: bold; text-decoration: none; }
.pages { display: flex; gap: 1rem; justify-content: flex-end; }
.search { display: flex; flex-wrap: wrap; gap: 0.5rem; align-items: end; margin-bottom: 1rem; }
.search label { flex: 1 1 12rem; margin: 0; }
.search button { width: auto; padding: 0.5rem 1rem; }
.names { columns: 12rem; }
footer .links a { margin: 0 0.4rem; }
.back { margin: 0 0 1rem; }
.entry { background: var(--panel); border: 1px solid var(--line); border-radius: 8px; padding: 1rem; }
.entry h2 { overflow-wrap: anywhere; }
.facts { display: grid; grid-template-columns: max-content 1fr; gap: 0.3rem 1rem; margin: 0 0 1rem; }
.facts dt { color: var(--amber); }
.facts dd { margin: 0; min-width: 0; overflow-wrap: anywhere; }
.facts dd.score { font-size: 1.3rem; font-weight: bold; }
.entry.proven .facts dd.score { color: var(--aqua); }
.facts code { font-size: 0.8rem; color: var(--dim); }
#viewer { margin: 0 0 1rem; }
#still { display: block; max-width: 100%; height: auto; background: #000; image-rendering: pixelated; }
.download a { display: inline-block; padding: 0.5rem 1rem; color: var(--night); background: var(--amber);
  border-radius: 4px; font-weight: bold; text-decoration: none; }
.note { color: var(--dim); }
@media (max-width: 30rem) {
  body { padding: 0.6rem; }
  h1 { font-size: 1.5rem; }
  .ranks td:last-child, .ranks thead th:last-child { display: none; }
}
)css";
}

}  // namespace potamop::ranking
