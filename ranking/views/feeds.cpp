/*
 * Writes a board's entries as one Atom document, appended to a single string from the feed's own
 * fields down to its entries. Names and addresses pass through EscapeXml, while the language
 * table's texts go in as they stand. Nothing is sorted here: the order of the entries is the
 * caller's, and the feed's date relies on it.
 */
#include "ranking/views/feeds.h"

#include "ranking/board/names.h"
#include "ranking/views/page.h"

namespace potamop::ranking {

namespace {

// Text for XML: escaped as for HTML, and the two code points XML 1.0 has no
// place for (U+FFFE, U+FFFF) made U+FFFD; a name holds no control character.
std::string EscapeXml(std::string_view text) {
  std::string out = EscapeHtml(text);
  // In UTF-8 the two code points are EF BF BE and EF BF BF, and U+FFFD is EF BF BD, so changing
  // the third byte is enough and the length stays the same. The size test guards against text that
  // ends after EF BF.
  for (std::size_t at = 0; (at = out.find("\xEF\xBF", at)) != std::string::npos; at += 3) {
    if (at + 2 < out.size() && (out[at + 2] == '\xBE' || out[at + 2] == '\xBF')) out[at + 2] = '\xBD';
  }
  return out;
}

// An id that stays the same wherever the board is seen from.
std::string TagUri(const std::string& base, const std::string& rest) {
  // The base is part of the id but the origin is not, so the same board reached under another host
  // keeps its ids and readers do not see old entries as new.
  return "tag:potamop-ranking,2026:" + EscapeXml(base) + rest;
}

}  // namespace

std::string RenderAtom(const FeedView& view) {
  const Texts& t = TextsOf(view.lang);
  // The first entry must be the newest for this to hold. An empty feed gets 1970-01-01T00:00:00Z,
  // as Atom requires a date.
  const std::string updated = IsoTime(view.entries.empty() ? 0 : view.entries.front().submitted_us);
  std::string xml;
  xml.reserve(1024 + view.entries.size() * 400);
  xml +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"" +
      std::string(t.code) + "\">\n";
  xml += "<id>" + TagUri(view.base, "/feed/" + view.key) + "</id>\n";
  xml += "<title>" + std::string(view.kind == Kind::kProven ? t.feed_title_proven : t.feed_title_typed) +
         "</title>\n";
  xml += "<updated>" + updated + "</updated>\n";
  xml += "<author><name>" + std::string(t.site) + "</name></author>\n";
  xml += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" +
         EscapeXml(view.origin + view.self_href) + "\"/>\n";
  xml += "<link rel=\"alternate\" type=\"text/html\" href=\"" + EscapeXml(view.origin + view.alternate_href) +
         "\"/>\n";
  for (const Entry& e : view.entries) {
    const std::string id = std::to_string(e.id);
    const std::string when = IsoTime(e.submitted_us);
    xml += "<entry>\n<id>" + TagUri(view.base, "/games/" + id) + "</id>\n";
    // The name and score are filled in raw and the whole title is escaped once afterwards.
    xml += "<title>" +
           EscapeXml(Fill(t.feed_entry, {{"name", Isolated(e.name)}, {"score", std::to_string(e.score)}})) +
           "</title>\n";
    xml += "<updated>" + when + "</updated>\n<published>" + when + "</published>\n";
    xml += "<author><name>" + EscapeXml(e.name) + "</name></author>\n";
    xml += "<link rel=\"alternate\" type=\"text/html\" href=\"" +
           EscapeXml(view.origin + view.base + "/games/" + id + "?lang=" + std::string(t.code)) + "\"/>\n";
    xml += "<summary>" + std::string(e.verified ? t.proven_text : t.typed_text) + " · " +
           JapanTime(e.submitted_us) + "</summary>\n</entry>\n";
  }
  xml += "</feed>\n";
  return xml;
}

}  // namespace potamop::ranking
