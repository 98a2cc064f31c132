/*
 * Builds the ranking's HTML pages and their style sheet as strings in memory, with no input or
 * output of its own. The board page, an entry's page and the short message page each take plain
 * values, escape what could hold markup and append the pieces in document order. The time and
 * length helpers give the text for the facts shown, and one table of Japanese words serves the
 * entry and message pages and the board's badges. No mutable state is shared, so a result depends
 * on the arguments alone. The class names in the markup and in the style sheet must be changed
 * together.
 */
#include "ranking/page.h"

#include <cstdio>
#include <ctime>

namespace potamop::ranking {

// Makes text fit for both element content and quoted attribute values, which is why both kinds of
// quote are replaced. It reads the input once, so the '&' of an entity it has just written is not
// escaped again; calling it on its own output would do that, turning "&lt;" into "&amp;lt;". Bytes
// of multi-byte UTF-8 characters never equal these ASCII characters and pass through unchanged.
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

// Takes microseconds since 1970 and gives UTC to the second, dropping the fraction. AppendRow cuts
// this text at fixed positions, so the layout must not change without it.
std::string IsoTime(std::int64_t micros) {
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  // Division rounds toward zero, so a time before 1970 with a fraction needs one second less to
  // round down: -1 gives 0, then -1, shown as 1969-12-31T23:59:59Z.
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  std::tm tm{};
  // gmtime_r fills the caller's tm, where gmtime would use a static one that other threads could
  // overwrite.
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The same moment on Japan's clock, for people to read; the machine-readable form stays IsoTime's.
// The offset is added to the seconds and the sum is then broken down as if it were UTC, so the
// server's own time zone plays no part. 2026-12-16T09:31:02Z becomes 18:31:02 on the same day,
// while 15:00:00Z or later falls on the next.
std::string JapanTime(std::int64_t micros) {
  constexpr std::int64_t kNineHours = 9LL * 60 * 60;
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  if (micros < 0 && micros % 1000000 != 0) --seconds;
  seconds += kNineHours;  // Japan keeps no summer time
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  // tm counts years from 1900 and months from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%d年%d月%d日 %02d:%02d:%02d JST", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

namespace {

// The pages' words that the board's markup below does not hold itself, in
// one place, so that another language is another set of them.
struct Words {
  std::string_view lang;
  std::string_view site;
  // These two are inserted as they stand and must never go through EscapeHtml; proven_text and
  // typed_text below are their counterparts for places where markup cannot go, such as the
  // description in the page's head.
  std::string_view proven;  // the badges, as markup
  std::string_view typed;
  std::string_view back;
  std::string_view place, name, score, kind, when, length, digest;  // the facts' labels
  std::string_view place_after;                                     // after the place's number
  std::string_view frames_after;                                    // after a count of frames
  std::string_view points_after;                                    // after a score
  std::string_view download;
  std::string_view still_alt;  // before the name
  std::string_view no_record;  // a proven entry from before records were kept
  std::string_view typed_note;
  std::string_view proven_text, typed_text;  // the kinds as plain text
};

// Designated initializers must follow the order of the fields above. A field left out would not
// fail to compile but be an empty string, so a new word needs its line here too.
constexpr Words kJapanese = {
    .lang = "ja",
    .site = "ポタモップ インターネットランキング",
    .proven = "<span class=\"badge proven\">&#10004; 証明済</span>",
    .typed = "<span class=\"badge typed\">申告</span>",
    .back = "ランキングへ戻る",
    .place = "順位",
    .name = "名前",
    .score = "スコア",
    .kind = "種別",
    .when = "日時",
    .length = "ゲームの長さ",
    .digest = "記録のダイジェスト",
    .place_after = " 位",
    .frames_after = " フレーム",
    .points_after = " 点",
    .download = "ゲーム記録 (.pmr) をダウンロード",
    .still_alt = "ゲームオーバーの画面: ",
    .no_record = "このスコアのゲーム記録は保存されていません。",
    .typed_note = "Pass で確かめた手入力のスコアです。ゲーム記録はありません。",
    .proven_text = "証明済",
    .typed_text = "申告",
};

// The icon every page shows in the browser's tab.
std::string IconLink(const std::string& base) {
  return "<link rel=\"icon\" href=\"" + base + "/favicon.png\">\n";
}

// Appends one table row. The base must come already escaped, since RenderPage escapes it once for
// all rows, while the entry's name is escaped here. The bdi element keeps a right-to-left name
// from reordering the text around it. A highlighted row also gets the id "added", so a link ending
// in #added can scroll to it.
void AppendRow(std::string& html, const std::string& base, std::size_t place, const Entry& e,
               bool highlight) {
  const std::string when = IsoTime(e.submitted_us);
  // "2026-12-16T09:31:02Z" shown as "2026-12-16 09:31".
  const std::string shown = when.substr(0, 10) + " " + when.substr(11, 5);
  html += "<tr class=\"";
  html += e.verified ? "proven" : "typed";
  if (highlight) html += " added";
  html += "\"";
  if (highlight) html += " id=\"added\"";
  html += "><td class=\"place\">" + std::to_string(place) + "</td>";
  html += "<td class=\"name\"><div><a href=\"" + base + "/games/" + std::to_string(e.id) + "\"><bdi>" +
          EscapeHtml(e.name) + "</bdi></a></div></td>";
  html += "<td class=\"score\">" + std::to_string(e.score) + "</td>";
  html += "<td class=\"kind\">";
  html += e.verified ? kJapanese.proven : kJapanese.typed;
  html += "</td>";
  html += "<td class=\"when\"><time datetime=\"" + when + "\">" + shown + "</time></td></tr>\n";
}

}  // namespace

// Renders the board with its two forms. The fields of the view are expected as plain text, because
// each is escaped here; passing escaped text would show the entities to the reader.
std::string RenderPage(const PageView& view) {
  const std::string base = EscapeHtml(view.base);
  std::string html;
  // Only a guess at the final size, to spare reallocations; a longer page still grows as needed.
  html.reserve(4096 + view.board.size() * 256);
  html +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>ポタモップ インターネットランキング</title>\n" +
      IconLink(base) + "<link rel=\"stylesheet\" href=\"" + base +
      "/ranking.css\">\n</head>\n<body>\n"
      "<header>\n<h1><span class=\"drop\" aria-hidden=\"true\"></span>ポタモップ "
      "<span class=\"sub\">インターネットランキング</span></h1>\n"
      "<p class=\"lead\">ゲームオーバー画面の Score と Pass "
      "を登録するか、ゲーム記録を送ってスコアを証明してください。</p>\n"
      "</header>\n";
  // A message appears only when a tone is set. The roles differ because screen readers announce an
  // alert at once and a status when it suits the listener.
  if (view.tone != PageView::Tone::kNone) {
    const bool done = view.tone == PageView::Tone::kDone;
    html +=
        done ? "<p class=\"message done\" role=\"status\">" : "<p class=\"message refused\" role=\"alert\">";
    html += EscapeHtml(view.message) + "</p>\n";
  }
  html +=
      "<main>\n<section class=\"board\">\n<h2>歴代ランキング ベスト100</h2>\n"
      "<p class=\"legend\"><span class=\"badge proven\">&#10004; 証明済</span> "
      "ゲーム記録を再実行して確かめたスコア"
      "　<span class=\"badge typed\">申告</span> Pass で確かめた手入力のスコア</p>\n";
  if (view.board.empty()) {
    html += "<p class=\"empty\">まだ登録がありません。最初のスコアをどうぞ。</p>\n";
  } else {
    html +=
        "<div class=\"scroll\"><table>\n<thead><tr><th class=\"place\">順位</th><th>名前</th>"
        "<th class=\"score\">スコア</th><th>種別</th><th class=\"when\">日時 "
        "(UTC)</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < view.board.size(); ++i) {
      const Entry& e = view.board[i];
      // The place is just the position in the board, so the entries must come in ranking order,
      // and two equal scores still get different places. A highlight_id of 0 means no row is
      // marked.
      AppendRow(html, base, i + 1, e, view.highlight_id != 0 && e.id == view.highlight_id);
    }
    html += "</tbody>\n</table></div>\n";
  }
  // The names are put back into the forms from the view, each form having its own. The required
  // and pattern attributes are enforced by the browser alone, so the handlers of these posts
  // cannot rely on them. The limits in the footer are fixed text and do not follow a change of the
  // real ones, such as the 20 characters TakeName names in its refusal.
  html +=
      "</section>\n<section class=\"forms\">\n"
      "<form class=\"card\" method=\"post\" action=\"" +
      base +
      "/score\">\n<h2>スコアを登録</h2>\n"
      "<label>名前<input name=\"name\" autocomplete=\"nickname\" required value=\"" +
      EscapeHtml(view.typed_name) +
      "\"></label>\n"
      "<label>Score<input name=\"score\" inputmode=\"numeric\" pattern=\"[0-9]+\" required></label>\n"
      "<label>Pass<input name=\"pass\" inputmode=\"numeric\" pattern=\"-?[0-9]+\" required></label>\n"
      "<button type=\"submit\">登録する</button>\n</form>\n"
      "<form class=\"card\" method=\"post\" action=\"" +
      base +
      "/record\" enctype=\"multipart/form-data\">\n<h2>ゲーム記録で証明</h2>\n"
      "<p class=\"hint\">ゲームオーバーのたびに replays フォルダへ保存される .pmr ファイルを送ると、"
      "サーバーがゲームをそのまま再実行してスコアを確かめます。</p>\n"
      "<label>名前<input name=\"name\" autocomplete=\"nickname\" required value=\"" +
      EscapeHtml(view.record_name) +
      "\"></label>\n"
      "<label>ゲーム記録<input type=\"file\" name=\"record\" accept=\".pmr\" required></label>\n"
      "<button type=\"submit\">送って証明する</button>\n</form>\n"
      "</section>\n</main>\n"
      "<footer>名前は20文字まで。送信は1分間に30回まで。ゲーム記録は 1 MiB まで。</footer>\n"
      "</body>\n</html>\n";
  return html;
}

// Counts 60 frames to the second and drops the rest: 3712 frames are 61 whole seconds, giving
// "1:01 (3712 フレーム)". Minutes are not carried into hours, so 216000 frames show as 60:00. The
// parenthesis opened in the format is closed in the return, after the word for frames.
std::string GameLength(std::int64_t frames) {
  const std::int64_t seconds = frames / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02lld (%lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(frames));
  return std::string(text) + std::string(kJapanese.frames_after) + ")";
}

// Renders one entry's page. What it shows depends on two facts: a proven entry has a length and a
// digest, and only a proven entry whose record is kept has a picture and a download. The other
// entries get a note saying why there is none.
std::string RenderEntryPage(const EntryView& view) {
  const Words& w = kJapanese;
  const EntryDetail& d = view.entry;
  const Entry& e = d.entry;
  const std::string base = EscapeHtml(view.base);
  const std::string id = std::to_string(e.id);
  // Built from the plain base, not the escaped one, because origin and path are joined first and
  // escaped as a whole further down; the escaped base here would be escaped twice.
  const std::string path = view.base + "/games/" + id;
  // Escaped once here and then used in the title, the heading and the picture's alt text, so none
  // of those may escape it again. The description is the other way round: it stays plain until it
  // is placed.
  const std::string name = EscapeHtml(e.name);
  const std::string score = std::to_string(e.score);
  const std::string place = std::to_string(d.place);
  const std::string when = JapanTime(e.submitted_us);
  const bool still = e.verified && d.has_record;
  // The viewer's script and styles are loaded only if there is a record to show and the view asks
  // for them. Without them the page still has its picture and download link.
  const bool viewer = still && view.viewer;

  // "NAME 1234 点 (12 位)" and "証明済 · 2026年12月16日 18:31:02 JST · 1:01 (3712 フレーム)".
  const std::string title =
      name + " " + score + std::string(w.points_after) + " (" + place + std::string(w.place_after) + ")";
  std::string description = std::string(e.verified ? w.proven_text : w.typed_text) + " · " + when;
  if (e.verified) description += " · " + GameLength(d.frames);

  std::string html;
  html.reserve(4096);
  html += "<!DOCTYPE html>\n<html lang=\"" + std::string(w.lang) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>" + title + " — " + std::string(w.site) + "</title>\n";
  html += "<meta name=\"description\" content=\"" + EscapeHtml(description) + "\">\n";
  html += "<meta property=\"og:type\" content=\"website\">\n";
  html += "<meta property=\"og:site_name\" content=\"" + std::string(w.site) + "\">\n";
  html += "<meta property=\"og:title\" content=\"" + title + "\">\n";
  html += "<meta property=\"og:description\" content=\"" + EscapeHtml(description) + "\">\n";
  // Link previews need whole addresses. With an empty origin these two hold only the path, which
  // is why --origin exists.
  html += "<meta property=\"og:url\" content=\"" + EscapeHtml(view.origin + path) + "\">\n";
  if (still) {
    // The size declared with this picture is 320 by 240; the page itself draws the same address at
    // 640 by 480, twice that each way.
    html += "<meta property=\"og:image\" content=\"" + EscapeHtml(view.origin + path + ".png") + "\">\n";
    html += "<meta property=\"og:image:width\" content=\"320\">\n";
    html += "<meta property=\"og:image:height\" content=\"240\">\n";
  }
  html += IconLink(base);
  html += "<link rel=\"stylesheet\" href=\"" + base + "/ranking.css\">\n";
  if (viewer) {
    html += "<link rel=\"stylesheet\" href=\"" + base + "/viewer/viewer.css\">\n";
    html += "<script type=\"module\" src=\"" + base + "/viewer/viewer.js\"></script>\n";
  }
  html +=
      "</head>\n<body>\n<header>\n<h1><span class=\"drop\" aria-hidden=\"true\"></span>ポタモップ "
      "<span class=\"sub\">インターネットランキング</span></h1>\n";
  html += "<p class=\"back\"><a href=\"" + base + "/\">" + std::string(w.back) + "</a></p>\n</header>\n";
  html += "<main>\n<section class=\"entry ";
  html += e.verified ? "proven" : "typed";
  html += "\">\n<h2><bdi>" + name + "</bdi></h2>\n<dl class=\"facts\">\n";
  // Adds a label and its value to the list. The value goes in as markup, because some callers pass
  // elements such as bdi, time and code, so each caller must escape whatever came from outside.
  // Without a class the dd gets no class attribute.
  const auto fact = [&html](std::string_view label, const std::string& value, const char* cls = nullptr) {
    html += "<dt>" + std::string(label) + "</dt><dd";
    if (cls != nullptr) html += std::string(" class=\"") + cls + "\"";
    html += ">" + value + "</dd>\n";
  };
  fact(w.place, place + std::string(w.place_after), "place");
  fact(w.name, "<bdi>" + name + "</bdi>");
  fact(w.score, score, "score");
  fact(w.kind, std::string(e.verified ? w.proven : w.typed));
  fact(w.when, "<time datetime=\"" + IsoTime(e.submitted_us) + "\">" + when + "</time>");
  if (e.verified) {
    fact(w.length, GameLength(d.frames));
    fact(w.digest, "<code>" + EscapeHtml(d.digest) + "</code>");
  }
  html += "</dl>\n";
  if (still) {
    // The element carries the base, the entry's id, the frame count, the digest and the language
    // as data attributes, so a script can read them from the page without another request. It is
    // written whether or not the viewer is loaded.
    html += "<div id=\"viewer\" data-base=\"" + base + "\" data-id=\"" + id + "\" data-frames=\"" +
            std::to_string(d.frames) + "\" data-digest=\"" + EscapeHtml(d.digest) + "\" data-lang=\"" +
            std::string(w.lang) + "\">";
    html += "<img id=\"still\" src=\"" + base + "/games/" + id +
            ".png\" width=\"640\" height=\"480\" alt=\"" + std::string(w.still_alt) + name + " " + score +
            std::string(w.points_after) + "\"></div>\n";
    html += "<p class=\"download\"><a href=\"" + base + "/games/" + id + ".pmr\" download=\"potamop-" + id +
            ".pmr\">" + std::string(w.download) + "</a></p>\n";
  } else {
    // Two different reasons lead here: a proven entry whose record was not kept, and a typed one
    // that never had a record.
    html += "<p class=\"note\">" + std::string(e.verified ? w.no_record : w.typed_note) + "</p>\n";
  }
  html += "</section>\n</main>\n</body>\n</html>\n";
  return html;
}

// A bare page for a single message, always styled as a refusal. Both arguments are escaped here
// and must be passed as plain text.
std::string RenderMessagePage(const std::string& base, const std::string& message) {
  const std::string b = EscapeHtml(base);
  return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         std::string(kJapanese.site) + "</title>\n" + IconLink(b) + "<link rel=\"stylesheet\" href=\"" + b +
         "/ranking.css\">\n</head>\n<body>\n<p class=\"message refused\">" + EscapeHtml(message) +
         "</p>\n<p class=\"back\"><a href=\"" + b + "/\">" + std::string(kJapanese.back) +
         "</a></p>\n</body>\n</html>\n";
}

// The view points into a string literal, which lives as long as the program, so callers may keep
// it without copying.
std::string_view StyleSheet() {
  // The raw literal ends only at a parenthesis followed by css and a quote, so the quotes and
  // parentheses of the rules need no escapes. Comments inside it are CSS and are sent to the
  // browser with the rest.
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
th { color: var(--amber); text-align: left; font-weight: normal; border-bottom: 2px solid var(--amber); padding: 0.3rem; }
td { padding: 0.35rem 0.3rem; border-bottom: 1px solid var(--line); }
.place, .score { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.score { font-size: 1.15rem; }
/* A name keeps to its own cell: marks stacked on a letter are cut at the
   edge of its box instead of drawing over the rows above and below. */
td.name { overflow-wrap: anywhere; }
td.name > div { overflow: hidden; line-height: 1.5rem; }
td.when { color: var(--dim); font-size: 0.85rem; white-space: nowrap; }
tr.proven td.score { color: var(--aqua); font-weight: bold; }
tr.proven td:first-child { box-shadow: inset 4px 0 var(--aqua); }
tr.added td { background: #3a2a00; }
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
button { width: 100%; padding: 0.6rem; font-size: 1rem; font-weight: bold; color: var(--night);
  background: var(--amber); border: 0; border-radius: 4px; cursor: pointer; }
button:hover { background: #ffc840; }
footer { color: var(--dim); font-size: 0.8rem; text-align: center; }
a { color: var(--aqua); }
td.name a { color: inherit; text-decoration: none; }
td.name a:hover, td.name a:focus { text-decoration: underline; }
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
  td.when, th.when { display: none; }
}
)css";
}

}  // namespace potamop::ranking
